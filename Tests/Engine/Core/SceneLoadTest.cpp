/*
 * Pins down the order of events when scenes load, both at once and over frames. Small registered
 * scenes write to a shared journal when they are built and when their components' hooks run, and
 * the tests compare that sequence. A requested async load waits in a queue and is carried out
 * while frames run: a single load first tears down the old scenes, then the new one is built,
 * woken and announced. Start hooks follow in the next frame.
 */
#include "Engine/Core/GameObject.h"
#include "Engine/Core/Handle.h"
#include "Engine/Core/SceneManager.h"
#include "Tests/TestSupport.h"

namespace {
// The fixture empties this before each test; tests clear it again to drop the entries of their own
// setup.
std::vector<std::string> journal;

class Probe : public Component {
public:
    explicit Probe(std::string tag) : tag(std::move(tag)) {}
    void Awake() override { journal.push_back(tag + ".Awake"); }
    void OnEnable() override { journal.push_back(tag + ".OnEnable"); }
    void Start() override { journal.push_back(tag + ".Start"); }
    void FixedUpdate() override {
        // Only the first call is written down, so the expected order does not depend on how many
        // steps or frames have run.
        if (!fixedSeen) journal.push_back(tag + ".FixedUpdate");
        fixedSeen = true;
    }
    void Update() override {
        if (!updateSeen) journal.push_back(tag + ".Update");
        updateSeen = true;
    }
    void OnDisable() override { journal.push_back(tag + ".OnDisable"); }
    void OnDestroy() override { journal.push_back(tag + ".OnDestroy"); }
    std::string tag;
    bool fixedSeen = false, updateSeen = false;
};

/// Switches an object of its scene off in its creation, as the arena's match rules strip the cars.
class Stripper : public Component {
public:
    explicit Stripper(std::string victim) : victim(std::move(victim)) {}
    void Awake() override {
        journal.push_back("strip.Awake");
        // Looks at root objects only, so a child cannot be switched off by its own name.
        for (GameObject* go : gameObject().GetScene().RootObjects())
            if (go->Name() == victim) go->SetActive(false);
    }
    std::string victim;
};

/// Registers a scene that makes one object with a Probe tagged by the scene's name.
void SimpleScene(const std::string& name) {
    // The name is captured by value because the builder runs after this function has returned.
    SceneManager::RegisterBuilder(name, [name](Scene&) {
        // Written before the object is made, so that it marks the moment the builder runs.
        journal.push_back(name + " built");
        GameObject::Create(name + " thing")->AddComponent<Probe>(name);
    });
}

bool Has(const std::string& entry) {
    return std::find(journal.begin(), journal.end(), entry) != journal.end();
}

class SceneLoad : public EngineTest {
protected:
    void SetUp() override {
        // The base setup comes first, so whatever is journalled during it is cleared as well.
        EngineTest::SetUp();
        journal.clear();
    }
};
} // namespace

TEST_F(SceneLoad, AsyncLoadBuildsAtActivationAfterTheOldSceneIsGone) {
    SimpleScene("Lobby");
    SimpleScene("Arena");
    SceneManager::LoadScene("Lobby");
    Frames(1);
    // Drops Lobby's creation entries; from here the journal shows just the change of scenes.
    journal.clear();

    auto op = SceneManager::LoadSceneAsync("Arena");
    bool completed = false;
    op->OnCompleted([&] { completed = true; });
    EXPECT_FALSE(Has("Arena built")) << "nothing is built at the request";
    EXPECT_FLOAT_EQ(op->Progress(), 0.0f);
    Frames(1);
    EXPECT_TRUE(op->IsDone());
    EXPECT_TRUE(completed);
    EXPECT_FLOAT_EQ(op->Progress(), 1.0f);
    EXPECT_EQ(SceneManager::ActiveScene()->Name(), "Arena");
    // Lobby is disabled and destroyed before Arena's builder runs, so the two never exist side by
    // side. Arena.Start is absent because it waits for the next frame.
    EXPECT_EQ(journal, (std::vector<std::string>{"Lobby.OnDisable", "Lobby.OnDestroy", "Arena built",
                                                 "Arena.Awake", "Arena.OnEnable"}));
    EXPECT_EQ(GameObject::Find("Lobby thing"), nullptr);

    // Start comes before the first fixed step and the first update.
    Frames(1);
    // The five entries checked above fill places 0 to 4, so the new frame's entries begin at 5.
    EXPECT_EQ(journal[5], "Arena.Start");
    EXPECT_EQ(journal[6], "Arena.FixedUpdate");
    EXPECT_EQ(journal[7], "Arena.Update");

    bool late = false;
    op->OnCompleted([&] { late = true; });
    EXPECT_TRUE(late) << "a listener added after the end runs at once";
}

TEST_F(SceneLoad, AHeldLoadStopsAtNinetyPercentAndBlocksLaterLoads) {
    SimpleScene("Lobby");
    SimpleScene("Arena");
    SimpleScene("Backdrop");
    SceneManager::LoadScene("Lobby");
    auto held = SceneManager::LoadSceneAsync("Arena");
    // Set before a frame has run, while the load is still waiting; afterwards it would already be
    // finished.
    held->allowSceneActivation = false;
    auto later = SceneManager::LoadSceneAsync("Backdrop", LoadSceneMode::Additive);
    Frames(5);
    // 0.9 means ready but not yet allowed to activate. The builder has not run at this point.
    EXPECT_FLOAT_EQ(held->Progress(), 0.9f);
    EXPECT_FALSE(held->IsDone());
    // The later load was never held itself; it stands still because the one ahead of it in the
    // queue does.
    EXPECT_FLOAT_EQ(later->Progress(), 0.0f);
    EXPECT_FALSE(Has("Arena built") || Has("Backdrop built"));
    // Counts the held load as well as the one waiting behind it.
    EXPECT_EQ(SceneManager::PendingLoads(), 2);

    held->allowSceneActivation = true;
    Frames(1);
    EXPECT_TRUE(held->IsDone());
    EXPECT_FALSE(later->IsDone()) << "one load per frame, in request order";
    Frames(1);
    EXPECT_TRUE(later->IsDone());
    // The iterators point into the same journal, so the smaller one is the earlier entry.
    EXPECT_LT(std::find(journal.begin(), journal.end(), "Arena built"),
              std::find(journal.begin(), journal.end(), "Backdrop built"));
    EXPECT_EQ(SceneManager::ActiveScene()->Name(), "Arena") << "an additive load keeps the active scene";
    EXPECT_NE(GameObject::Find("Backdrop thing"), nullptr);
    EXPECT_EQ(SceneManager::PendingLoads(), 0);
}

TEST_F(SceneLoad, AnObjectSwitchedOffDuringActivationGetsNoCreation) {
    SceneManager::RegisterBuilder("Arena", [](Scene&) {
        // Match is made first and so wakes first, which lets its Stripper switch the car off
        // before the car's turn comes.
        GameObject::Create("Match")->AddComponent<Stripper>("Car");
        GameObject* car = GameObject::Create("Car");
        car->AddComponent<Probe>("car");
        GameObject* wheel = GameObject::Create("Wheel");
        // The wheel is never switched off itself; it misses its hooks through its inactive parent.
        wheel->transform().SetParent(&car->transform());
        wheel->AddComponent<Probe>("wheel");
        GameObject::Create("Ball")->AddComponent<Probe>("ball");
    });
    // Both ways of loading have to treat the switched-off car alike.
    for (bool async : {false, true}) {
        SCOPED_TRACE(async ? "async" : "sync");
        journal.clear();
        if (async) {
            SceneManager::LoadSceneAsync("Arena");
            Frames(1);
        } else {
            SceneManager::LoadScene("Arena");
        }
        // (The async round first retires the sync round's scene.)
        const auto created = std::find(journal.begin(), journal.end(), "strip.Awake");
        // Comparing from "strip.Awake" onwards skips what the teardown of the previous round has
        // written.
        EXPECT_EQ(std::vector<std::string>(created, journal.end()),
                  (std::vector<std::string>{"strip.Awake", "ball.Awake", "ball.OnEnable"}));
        // Root objects keep the order they were made in: Match is 0, Car is 1 and Ball is 2. The
        // wheel is a child and does not count.
        GameObject* car = SceneManager::ActiveScene()->RootObjects()[1];
        ASSERT_EQ(car->Name(), "Car");
        journal.clear();
        // The missed creation is made up for here, parent before child, with Awake and OnEnable
        // running as a pair for each component.
        car->SetActive(true);
        EXPECT_EQ(journal,
                  (std::vector<std::string>{"car.Awake", "car.OnEnable", "wheel.Awake", "wheel.OnEnable"}));
        Frames(1);
    }
}

TEST_F(SceneLoad, ASingleLoadClearsEveryLoadedSceneButThePersistentOne) {
    SimpleScene("Lobby");
    SimpleScene("Arena");
    SceneManager::RegisterBuilder(
        "Backdrop", [](Scene&) { GameObject::Create("backdrop thing")->AddComponent<Probe>("Backdrop"); });
    SceneManager::LoadScene("Lobby");
    GameObject* keeper = GameObject::Create("LAUNCH_MODE");
    keeper->AddComponent<Probe>("keeper");
    // The keeper was made in Lobby and has to be moved out before the single load clears that
    // scene.
    GameObject::DontDestroyOnLoad(keeper);
    // After this frame Lobby and Backdrop are both loaded, so the single load below has two scenes
    // to clear.
    SceneManager::LoadSceneAsync("Backdrop", LoadSceneMode::Additive);
    Frames(1);
    Handle<GameObject> backdrop(GameObject::Find("backdrop thing"));
    ASSERT_TRUE(backdrop);
    SceneManager::LoadSceneAsync("Arena");
    Frames(1);
    EXPECT_FALSE(backdrop);
    EXPECT_TRUE(Has("Backdrop.OnDestroy"));
    EXPECT_TRUE(Has("Lobby.OnDestroy"));
    // No OnDisable means the keeper was not even switched off and on during the change.
    EXPECT_FALSE(Has("keeper.OnDisable"));
    EXPECT_EQ(GameObject::Find("LAUNCH_MODE"), keeper);
    std::vector<std::string> names;
    for (Scene* s : SceneManager::LoadedScenes())
        names.push_back(s->Name());
    // Persistent objects live in a scene of their own, which is listed along with the loaded ones.
    EXPECT_EQ(names, (std::vector<std::string>{"Arena", "DontDestroyOnLoad"}));
}

TEST_F(SceneLoad, ObjectsMadeDuringActivationGoToTheActiveScene) {
    SimpleScene("Lobby");
    class Spawner : public Component {
        // Runs while Backdrop is being activated, after its builder has returned. An additive load
        // leaves Lobby active, so the new object lands there.
        void Awake() override { GameObject::Create("spawned"); }
    };
    SceneManager::RegisterBuilder("Backdrop",
                                  [](Scene&) { GameObject::Create("spawner")->AddComponent<Spawner>(); });
    SceneManager::LoadScene("Lobby");
    SceneManager::LoadSceneAsync("Backdrop", LoadSceneMode::Additive);
    Frames(1);
    EXPECT_EQ(GameObject::Find("spawned")->GetScene().Name(), "Lobby");
    // This object was also made without naming a scene, but inside the builder, where new objects
    // go to the scene being built.
    EXPECT_EQ(GameObject::Find("spawner")->GetScene().Name(), "Backdrop");
}

TEST_F(SceneLoad, AnUnknownSceneGivesAFailedLoadAtOnce) {
    LogCapture log;
    // The request still returns an operation, already finished and marked as failed, so callers
    // can test it without waiting a frame.
    auto op = SceneManager::LoadSceneAsync("Nowhere");
    EXPECT_TRUE(op->IsDone());
    EXPECT_TRUE(op->Failed());
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_EQ(SceneManager::PendingLoads(), 0);
    EXPECT_FALSE(SceneManager::CanLoad("Nowhere"));
}

TEST_F(SceneLoad, EveryLoadAnnouncesItsSceneAfterTheCreationHooksAndBeforeAnyStart) {
    SimpleScene("Lobby");
    SimpleScene("Arena");
    // The number returned is needed to unsubscribe. The event is shared beyond this test, so the
    // listener must not stay behind.
    const int sub =
        SceneManager::SceneLoaded.Subscribe([](Scene& s) { journal.push_back("loaded " + s.Name()); });
    SceneManager::LoadScene("Lobby");
    EXPECT_EQ(journal,
              (std::vector<std::string>{"Lobby built", "Lobby.Awake", "Lobby.OnEnable", "loaded Lobby"}));
    // Lets Lobby write its one-time Start and update entries now, so that they cannot mix with
    // Arena's after the clear.
    Frames(1);
    journal.clear();
    auto op = SceneManager::LoadSceneAsync("Arena", LoadSceneMode::Additive);
    op->allowSceneActivation = false;
    Frames(2);
    EXPECT_FALSE(Has("loaded Arena")) << "a held load has built nothing yet";
    op->allowSceneActivation = true;
    Frames(1);
    // Arena's announcement has already been written by now, as it came within the frame above.
    SceneManager::SceneLoaded.Unsubscribe(sub);
    EXPECT_EQ(journal,
              (std::vector<std::string>{"Arena built", "Arena.Awake", "Arena.OnEnable", "loaded Arena"}));
    Frames(1);
    EXPECT_TRUE(Has("Arena.Start"));
}
