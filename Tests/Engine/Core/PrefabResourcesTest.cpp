/*
 * Tests building objects from prefabs and fetching cached resources by name. A prefab holds a
 * builder function, which runs anew for each copy; the copy is then named and placed under its
 * parent. An optional prepare callback may change the copy before its components wake. Counters in
 * the builders, loaders and components show what ran and how often. Resources are kept in shared
 * static state, so that test clears it at both ends.
 */
#include "Engine/Core/GameObject.h"
#include "Engine/Core/Prefab.h"
#include "Engine/Core/Resources.h"
#include "Tests/TestSupport.h"

namespace {
using PrefabResources = EngineTest;

// The returned object becomes the root of the copy. It is called "built" here but ends up with the
// prefab's name, "model".
std::shared_ptr<const Prefab> TwoLevels() {
    return Prefab::Make("model", [](Scene& scene) {
        GameObject* root = GameObject::Create("built", scene);
        root->transform().SetLocalPosition({0, 0, 2});
        GameObject* part = GameObject::Create("part", scene);
        // Passing false keeps the local pose instead of the world pose. Both objects are made in
        // the scene handed to the builder.
        part->transform().SetParent(&root->transform(), false);
        part->transform().SetLocalPosition({1, 0, 0});
        return root;
    });
}
} // namespace

TEST_F(PrefabResources, InstantiateBuildsAFreshCopyUnderTheParentKeepingItsLocalPose) {
    SceneManager::CreateScene("Test");
    GameObject* car = GameObject::Create("car");
    car->transform().SetPosition({10, 0, 0});
    const auto prefab = TwoLevels();
    GameObject* a = prefab->Instantiate(&car->transform());
    GameObject* b = prefab->Instantiate(&car->transform());
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->Name(), "model");
    EXPECT_EQ(a->transform().Parent(), &car->transform());
    EXPECT_EQ(a->transform().LocalPosition(), (Vector3{0, 0, 2}));
    // The offsets add up: car (10, 0, 0) + root (0, 0, 2) + part (1, 0, 0) = (11, 0, 2).
    EXPECT_EQ(a->transform().Find("part")->Position(), (Vector3{11, 0, 2}));
    // Counts direct children, so the two parts inside the copies are not included.
    EXPECT_EQ(car->transform().ChildCount(), 2);
    GameObject* root = prefab->Instantiate();
    EXPECT_EQ(root->transform().Parent(), nullptr);
}

TEST_F(PrefabResources, LoadCachesAndRetriesWhileTheLoaderGivesNothing) {
    Resources::Clear();
    int calls = 0;
    bool ready = false;
    // An empty result is not cached. The first Load calls the loader and gets null, the second
    // calls it again and gets "hello", and the third comes from the cache, so calls ends at 2.
    Resources::Register<std::string>("Words", [&]() -> std::shared_ptr<std::string> {
        ++calls;
        return ready ? std::make_shared<std::string>("hello") : nullptr;
    });
    EXPECT_EQ(Resources::Load<std::string>("Words"), nullptr);
    ready = true;
    auto first = Resources::Load<std::string>("Words");
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, "hello");
    // Comparing the pointers proves it is the same object and not another one with equal text.
    EXPECT_EQ(Resources::Load<std::string>("Words"), first);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(Resources::Load<std::string>("Nothing"), nullptr);
    // Started after the lookup of an unregistered name, so the count covers just the request with
    // the wrong type.
    LogCapture log;
    EXPECT_EQ(Resources::Load<int>("Words"), nullptr) << "a resource of another type is not handed out";
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    Resources::Clear();
}

namespace {
/// Notes which hooks ran and where its object stood when it woke.
class WakeProbe : public Component {
public:
    int awakes = 0;
    int enables = 0;
    // Holds the topmost ancestor, which for a copy placed right under a root object is also its
    // direct parent.
    Transform* parentAtAwake = nullptr;
    void Awake() override {
        ++awakes;
        parentAtAwake = transform().Root();
    }
    void OnEnable() override { ++enables; }
};

std::shared_ptr<const Prefab> Probed() {
    return Prefab::Make("probed", [](Scene& scene) {
        GameObject* root = GameObject::Create("built", scene);
        root->AddComponent<WakeProbe>();
        GameObject* part = GameObject::Create("part", scene);
        part->transform().SetParent(&root->transform(), false);
        part->AddComponent<WakeProbe>();
        return root;
    });
}
} // namespace

TEST_F(PrefabResources, PreparedInstantiateWakesNothingBeforePrepareAndNothingItDestroyed) {
    SceneManager::CreateScene("Test");
    GameObject* car = GameObject::Create("car");
    WakeProbe* stripped = nullptr;
    // Starts at -1 so that a callback that never ran cannot pass for one that saw 0 awakes.
    int awakesSeenByPrepare = -1;
    GameObject* copy = Probed()->Instantiate(&car->transform(), [&](GameObject& root) {
        awakesSeenByPrepare = root.GetComponent<WakeProbe>()->awakes;
        stripped = root.transform().Find("part")->gameObject().GetComponent<WakeProbe>();
        // Destruction is only queued here, so the pointer can still be read until FlushDestroyed
        // below.
        GameObject::Destroy(stripped);
    });
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(awakesSeenByPrepare, 0);
    EXPECT_EQ(stripped->awakes + stripped->enables, 0) << "a component destroyed in prepare never wakes";
    WakeProbe* kept = copy->GetComponent<WakeProbe>();
    EXPECT_EQ(kept->awakes, 1);
    EXPECT_EQ(kept->enables, 1);
    EXPECT_EQ(kept->parentAtAwake, &car->transform()) << "it wakes already in its place";
    // Carries out the queued destruction without running a frame; stripped must not be used after
    // this.
    SceneManager::FlushDestroyed();
    EXPECT_EQ(copy->transform().Find("part")->gameObject().GetComponent<WakeProbe>(), nullptr);

    // Later objects are made the usual way again.
    GameObject* after = GameObject::Create("after");
    // Adding a component wakes it at once again, so the hold on waking ended with the Instantiate
    // call.
    EXPECT_EQ(after->AddComponent<WakeProbe>()->awakes, 1);
}

TEST_F(PrefabResources, PreparedInstantiateInsideASceneBuildWaitsForTheSceneActivation) {
    const auto prefab = Probed();
    int awakesAtPrepare = -1;
    int awakesAfterInstantiate = -1;
    SceneManager::RegisterBuilder("Built", [&](Scene& scene) {
        GameObject* host = GameObject::Create("host", scene);
        GameObject* copy = prefab->Instantiate(&host->transform(), [&](GameObject& root) {
            awakesAtPrepare = root.GetComponent<WakeProbe>()->awakes;
        });
        // Still 0 after Instantiate returned: inside a builder the copy wakes together with the
        // rest of the scene, once the builder is done.
        awakesAfterInstantiate = copy->GetComponent<WakeProbe>()->awakes;
    });
    SceneManager::LoadScene("Built");
    EXPECT_EQ(awakesAtPrepare, 0);
    EXPECT_EQ(awakesAfterInstantiate, 0);
    GameObject* copy = GameObject::Find("probed");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetComponent<WakeProbe>()->awakes, 1);
}
