// Hooks that create, destroy, move, enable or disable things while the engine walks its lists.
#include "Engine/Core/GameObject.h"
#include "Engine/Core/Handle.h"
#include "Engine/Core/SceneManager.h"
#include "Tests/TestSupport.h"

#include <functional>
#include <stdexcept>

namespace {
/// Counts its hooks, keeps their order, and runs a chosen action in one of them.
class Ledger : public Component {
public:
    using Action = std::function<void(Ledger&)>;
    // The trailing underscores keep the enumerators from clashing with the member functions of the
    // same names.
    enum Hook { Awake_, OnEnable_, Start_, FixedUpdate_, Update_, LateUpdate_, OnDisable_, OnDestroy_ };

    Ledger() = default;
    // The action runs inside the hook named by when; a default-built ledger has no action and only
    // records.
    Ledger(Hook when, Action action) : when(when), action(std::move(action)) {}

    void Awake() override { Note(Awake_, "Awake"); }
    void OnEnable() override { Note(OnEnable_, "OnEnable"); }
    void Start() override { Note(Start_, "Start"); }
    void FixedUpdate() override { Note(FixedUpdate_, "FixedUpdate"); }
    void Update() override { Note(Update_, "Update"); }
    void LateUpdate() override { Note(LateUpdate_, "LateUpdate"); }
    void OnDisable() override { Note(OnDisable_, "OnDisable"); }
    void OnDestroy() override { Note(OnDestroy_, "OnDestroy"); }

    int Count(const std::string& hook) const {
        return static_cast<int>(std::count(seen.begin(), seen.end(), hook));
    }
    /// OnEnable minus OnDisable: 1 while live, 0 otherwise.
    int Balance() const { return Count("OnEnable") - Count("OnDisable"); }
    /// Index of the first call of the hook, or -1.
    int First(const std::string& hook) const {
        auto it = std::find(seen.begin(), seen.end(), hook);
        return it == seen.end() ? -1 : static_cast<int>(it - seen.begin());
    }

    // Hook names in the order they were called. The list dies with the component, so a test that
    // needs it after destruction must copy it out.
    std::vector<std::string> seen;
    Hook when = Awake_;
    Action action;
    // When true, the action is used up by its first run; set it to false to have it run at each
    // call of the chosen hook.
    bool once = true;

private:
    // Records the name before running the action, so a hook that throws is still counted. The
    // action is copied to a local and the member cleared before the call, because the action may
    // re-enter this ledger's hooks or throw, and must not run a second time in either case.
    void Note(Hook h, const char* name) {
        seen.emplace_back(name);
        if (action && h == when) {
            Action a = action;
            if (once) action = nullptr;
            a(*this);
        }
    }
};

class LifecycleEdge : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        SceneManager::CreateScene("Test");
    }
    /// Every live ledger must have had exactly one more OnEnable than OnDisable when it is active and
    /// enabled, and none otherwise.
    static void ExpectBalanced() {
        // The difference catches errors both ways: a repeated OnEnable gives 2, and a missed
        // OnDisable leaves 1 on an inactive object where 0 is expected.
        for (Ledger* l : SceneManager::FindObjectsOfType<Ledger>(true))
            EXPECT_EQ(l->Balance(), l->IsActiveAndEnabled() ? 1 : 0)
                << l->gameObject().Name() << " active " << l->gameObject().ActiveInHierarchy();
    }
};
} // namespace

// A child's hook moves, adds or destroys children of the object being switched on or off.
TEST_F(LifecycleEdge, SetActiveSurvivesHooksThatChangeTheChildren) {
    struct Case {
        const char* name;
        bool switchOff; // else switch on an inactive parent
        Ledger::Action action;
    };
    const std::vector<Case> cases = {
        {"child leaves on disable", true, [](Ledger& l) { l.transform().SetParent(nullptr); }},
        {"child leaves on enable", false, [](Ledger& l) { l.transform().SetParent(nullptr); }},
        {"child adds siblings on disable", true,
         [](Ledger& l) {
             Transform* parent = l.transform().Parent();
             // Twenty additions far outnumber the three children present, so the child list grows
             // well beyond its size while the parent is still walking it.
             for (int i = 0; i < 20; ++i)
                 GameObject::Create("extra")->transform().SetParent(parent);
         }},
        {"child adds siblings on enable", false,
         [](Ledger& l) {
             Transform* parent = l.transform().Parent();
             for (int i = 0; i < 20; ++i)
                 GameObject::Create("extra")->transform().SetParent(parent);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* parent = GameObject::Create("parent");
        // The parent goes off before it gets children. Otherwise OnEnable would run as each
        // component is added, and the action would be spent before the SetActive call under test.
        if (!c.switchOff) parent->SetActive(false);
        for (int i = 0; i < 3; ++i) {
            GameObject* child = GameObject::Create("child" + std::to_string(i));
            child->transform().SetParent(&parent->transform());
            // Only the first child acts, so its siblings are still to be visited when the child
            // list changes under the walk.
            if (i == 0)
                child->AddComponent<Ledger>(c.switchOff ? Ledger::OnDisable_ : Ledger::OnEnable_, c.action);
            else
                child->AddComponent<Ledger>();
        }
        parent->SetActive(!c.switchOff);
        ExpectBalanced();
        // A child that left its parent is now a root itself, so destroying the parent alone would
        // leave it behind for the next case. The frame that follows carries out the destruction.
        for (GameObject* go : SceneManager::ActiveScene()->RootObjects())
            GameObject::Destroy(go);
        Frames(1);
    }
}

// A creation or enable hook switches its own object off: later components must not be enabled.
TEST_F(LifecycleEdge, AnObjectSwitchedOffByItsOwnHookEnablesNothingMore) {
    auto off = [](Ledger& l) { l.gameObject().SetActive(false); };
    struct Case {
        const char* name;
        Ledger::Hook when;
        bool viaActivation; // components added while inactive, then the object switched on
    };
    const std::vector<Case> cases = {
        {"Awake on AddComponent", Ledger::Awake_, false},
        {"OnEnable on AddComponent", Ledger::OnEnable_, false},
        {"Awake on SetActive", Ledger::Awake_, true},
        {"OnEnable on SetActive", Ledger::OnEnable_, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* go = GameObject::Create(c.name);
        if (c.viaActivation) go->SetActive(false);
        // Without viaActivation the hook runs inside this call, so the second ledger is added to
        // an object that is already off. With it, both wait for SetActive(true), and the first
        // one's hook must stop the second from being enabled.
        go->AddComponent<Ledger>(c.when, off);
        Ledger* second = go->AddComponent<Ledger>();
        if (c.viaActivation) go->SetActive(true);
        EXPECT_FALSE(go->ActiveInHierarchy());
        ExpectBalanced();
        EXPECT_EQ(second->Count("OnEnable"), 0);
        // The action was used up by its first run, so this time the object stays on and both
        // ledgers should reach a balance of 1.
        go->SetActive(true);
        ExpectBalanced();
        GameObject::Destroy(go);
        Frames(1);
    }
}

// Whatever hook creates a component, it gets Start before any of its updates, and Start once.
TEST_F(LifecycleEdge, AComponentMadeByAnyHookStartsBeforeItsFirstUpdate) {
    for (Ledger::Hook when : {Ledger::Awake_, Ledger::OnEnable_, Ledger::Start_, Ledger::FixedUpdate_,
                              Ledger::Update_, Ledger::LateUpdate_}) {
        SCOPED_TRACE(when);
        // A handle rather than a raw pointer, so the test can check that the component exists
        // before reading it.
        Handle<Ledger> made;
        GameObject* spawner = GameObject::Create("spawner");
        // For Awake and OnEnable the action runs during this AddComponent call; the update hooks
        // fire later, inside Frames. The new component therefore appears at a different point of
        // the frame in each case.
        spawner->AddComponent<Ledger>(
            when, [&](Ledger&) { made = GameObject::Create("made")->AddComponent<Ledger>(); });
        Frames(3);
        ASSERT_TRUE(made);
        const Ledger& l = *made;
        EXPECT_EQ(l.Count("Start"), 1);
        ASSERT_GE(l.First("Start"), 0);
        // First gives -1 for a hook that was never called, which would fail the comparison, so an
        // update kind that has not run is skipped.
        for (const char* update : {"FixedUpdate", "Update", "LateUpdate"})
            if (l.First(update) >= 0) {
                EXPECT_LT(l.First("Start"), l.First(update)) << update;
            }
        for (GameObject* go : SceneManager::ActiveScene()->RootObjects())
            GameObject::Destroy(go);
        Frames(1);
    }
}

// A retiring hook destroys something that was not marked when the flush began.
TEST_F(LifecycleEdge, WhatADestroyHookDestroysStillGetsItsHooks) {
    struct Case {
        const char* name;
        Ledger::Hook when;
        bool wholeObject; // the hook destroys another object, else a sibling component
    };
    const std::vector<Case> cases = {
        {"OnDestroy destroys an earlier sibling", Ledger::OnDestroy_, false},
        {"OnDisable destroys an earlier sibling", Ledger::OnDisable_, false},
        {"OnDestroy destroys another object", Ledger::OnDestroy_, true},
        {"OnDisable destroys another object", Ledger::OnDisable_, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* victimObject = GameObject::Create("victim");
        // In the sibling cases killer and victim share one object, and the victim is added first,
        // so the killer's hook destroys a component that comes before it in the list.
        GameObject* host = c.wholeObject ? GameObject::Create("host") : victimObject;
        // The victim copies what it saw at its own OnDestroy, since it is deleted afterwards.
        std::vector<std::string> copy;
        Ledger* victim =
            victimObject->AddComponent<Ledger>(Ledger::OnDestroy_, [&copy](Ledger& l) { copy = l.seen; });
        Ledger* killer = host->AddComponent<Ledger>(c.when, [&](Ledger&) {
            if (c.wholeObject)
                GameObject::Destroy(victimObject);
            else
                GameObject::Destroy(victim);
        });
        // Only the killer's side is marked here. The victim is marked from within the killer's
        // retiring hook, when the flush is already under way.
        if (c.wholeObject)
            GameObject::Destroy(host);
        else
            GameObject::Destroy(killer);
        // The second frame leaves room for a victim that is retired in a later flush than its
        // killer.
        Frames(2);
        // Stops the test before the index below, since size() - 2 would wrap around on a shorter
        // list.
        ASSERT_GE(copy.size(), 2u);
        // The copy is taken inside OnDestroy after its name was recorded, so that name is last and
        // OnDisable must be the one just before it.
        EXPECT_EQ(copy[copy.size() - 2], "OnDisable");
        EXPECT_EQ(std::count(copy.begin(), copy.end(), "OnDestroy"), 1);
        for (GameObject* go : SceneManager::ActiveScene()->RootObjects())
            GameObject::Destroy(go);
        Frames(1);
    }
}

// Moving an object between active and inactive parents wakes, enables or disables it as SetActive would.
TEST_F(LifecycleEdge, ReparentingAcrossActiveAndInactiveParentsKeepsLivenessRight) {
    struct Case {
        const char* name;
        bool fromInactive, toInactive;
    };
    const std::vector<Case> cases = {
        {"inactive parent to root", true, false},
        {"root to inactive parent", false, true},
        {"inactive parent to inactive parent", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* from = GameObject::Create("from");
        GameObject* to = GameObject::Create("to");
        from->SetActive(!c.fromInactive);
        to->SetActive(!c.toInactive);
        GameObject* mover = GameObject::Create("mover");
        GameObject* grandchild = GameObject::Create("grandchild");
        grandchild->transform().SetParent(&mover->transform());
        // The mover is placed under its inactive parent before it gets components, so in those
        // cases neither ledger has been woken when the move happens.
        if (c.fromInactive) mover->transform().SetParent(&from->transform());
        Ledger* l = mover->AddComponent<Ledger>();
        Ledger* g = grandchild->AddComponent<Ledger>();
        Frames(1);
        // Counts from before the move, since an object that started active has already had
        // updates; only growth after the move shows that it is running.
        const int lBefore = l->Count("Update"), gBefore = g->Count("Update");
        mover->transform().SetParent(c.toInactive ? &to->transform() : nullptr);
        ExpectBalanced();
        Frames(1);
        const bool runs = !c.toInactive;
        // The condition groups as (runs || !fromInactive) ? 1 : 0. Awake is expected once if the
        // object was active before or after the move, and not at all when it went from one
        // inactive parent to another.
        EXPECT_EQ(l->Count("Awake"), runs || !c.fromInactive ? 1 : 0);
        EXPECT_EQ(l->Count("Update") > lBefore, runs);
        EXPECT_EQ(g->Count("Update") > gBefore, runs);
        if (runs) {
            EXPECT_LT(l->First("OnEnable"), l->First("Update"));
        }
        // The grandchild is not listed because it goes with the mover, its parent.
        for (GameObject* go : {from, to, mover})
            GameObject::Destroy(go);
        Frames(1);
    }
}

TEST_F(LifecycleEdge, AFrameHookRemovedByAnotherOfItsStageIsNotCalled) {
    int removedCalls = 0;
    // Captured by reference because the first hook is registered before the second one has a
    // handle. The last arguments, 0 and 1, put the remover ahead of its target in the stage.
    int second = 0;
    FrameLoop::AddHook(
        FrameLoop::Stage::Render, [&](float) { FrameLoop::RemoveHook(second); }, 0);
    second = FrameLoop::AddHook(
        FrameLoop::Stage::Render, [&](float) { ++removedCalls; }, 1);
    Frames(2);
    EXPECT_EQ(removedCalls, 0);
}

// A hook that throws is logged; the frame, the other components and the clocks carry on.
TEST_F(LifecycleEdge, AThrowingHookIsLoggedAndTheFrameGoesOn) {
    auto boom = [](Ledger&) { throw std::runtime_error("boom"); };
    for (Ledger::Hook when : {Ledger::Awake_, Ledger::OnEnable_, Ledger::Start_, Ledger::FixedUpdate_,
                              Ledger::Update_, Ledger::LateUpdate_, Ledger::OnDisable_, Ledger::OnDestroy_}) {
        SCOPED_TRACE(when);
        LogCapture log;
        GameObject* go = GameObject::Create("thrower");
        Ledger* thrower = nullptr;
        // Awake and OnEnable throw inside this call, which must still return the component; the
        // later hooks throw during Frames or on destruction.
        EXPECT_NO_THROW(thrower = go->AddComponent<Ledger>(when, boom));
        Ledger* other = go->AddComponent<Ledger>();
        Handle<Ledger> h(thrower);
        EXPECT_NO_THROW(Frames(2));
        // A throw from FixedUpdate must not leave the loop marked as being inside a fixed step.
        EXPECT_FALSE(Time::inFixedTimeStep);
        // Exactly one update per frame: the thrower sits ahead of this component on the same
        // object, and its exception must not cost the other a call.
        EXPECT_EQ(other->Count("Update"), 2);
        EXPECT_EQ(other->Count("LateUpdate"), 2);
        GameObject::Destroy(go);
        EXPECT_NO_THROW(Frames(1));
        EXPECT_FALSE(h) << "the object is deleted even though a retiring hook threw";
        // Note clears the action before running it, so even Update, called in both frames, throws
        // and logs just once.
        EXPECT_EQ(log.Count(LogLevel::Exception), 1);
    }
}

TEST_F(LifecycleEdge, AThrowingSceneBuilderIsLoggedAndHoldsNothingBack) {
    LogCapture log;
    SceneManager::RegisterBuilder("Broken", [](Scene&) {
        GameObject::Create("half")->AddComponent<Ledger>();
        throw std::runtime_error("no arena");
    });
    Scene* broken = nullptr;
    EXPECT_NO_THROW(broken = SceneManager::LoadScene("Broken", LoadSceneMode::Additive));
    // Counted before the asynchronous load below, which runs the same throwing builder again.
    EXPECT_EQ(log.Count(LogLevel::Exception), 1);
    // What was built before the throw wakes as usual, and later objects of the scene are not held.
    ASSERT_NE(broken, nullptr);
    Ledger* half = broken->Objects().front()->GetComponent<Ledger>();
    EXPECT_EQ(half->Count("OnEnable"), 1);
    Ledger* later = GameObject::Create("later", *broken)->AddComponent<Ledger>();
    EXPECT_EQ(later->Count("OnEnable"), 1);

    // The operation must finish within one frame even though its builder throws, or code waiting
    // on it would never go on.
    auto op = SceneManager::LoadSceneAsync("Broken");
    EXPECT_NO_THROW(Frames(1));
    EXPECT_TRUE(op->IsDone());
}

// A retiring hook moves another dying object to the persistent scene: it still says goodbye once.
TEST_F(LifecycleEdge, ADyingObjectMovedDuringTheFlushIsRetiredOnce) {
    GameObject* mover = GameObject::Create("mover");
    GameObject* moved = GameObject::Create("moved");
    int destroys = 0;
    // With once left true a second OnDestroy would pass uncounted; false lets destroys reach 2 if
    // the object were retired twice.
    moved->AddComponent<Ledger>(Ledger::OnDestroy_, [&](Ledger&) { ++destroys; })->once = false;
    mover->AddComponent<Ledger>(Ledger::OnDisable_, [&](Ledger&) { GameObject::DontDestroyOnLoad(moved); });
    Handle<GameObject> h(moved);
    // Both objects are marked before the flush, with the mover first, so its OnDisable moves an
    // object that is already due to be destroyed.
    GameObject::Destroy(mover);
    GameObject::Destroy(moved);
    Frames(1);
    EXPECT_EQ(destroys, 1);
    EXPECT_FALSE(h);
}

TEST_F(LifecycleEdge, AnUnloadedSceneCannotBecomeTheActiveOne) {
    Scene* kept = SceneManager::ActiveScene();
    Scene& gone = SceneManager::CreateScene("Gone");
    SceneManager::UnloadScene(gone);
    // Capture starts after the unload, so the single warning counted is the one from
    // SetActiveScene.
    LogCapture log;
    SceneManager::SetActiveScene(gone);
    EXPECT_EQ(SceneManager::ActiveScene(), kept);
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    Frames(1); // deletes the unloaded scene
    // Creating an object after the unloaded scene is deleted shows that new objects still go to
    // the kept scene.
    EXPECT_EQ(&GameObject::Create("after")->GetScene(), kept);
}
