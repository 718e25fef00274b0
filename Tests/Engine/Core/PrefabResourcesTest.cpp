#include "Engine/Core/GameObject.h"
#include "Engine/Core/Prefab.h"
#include "Engine/Core/Resources.h"
#include "Tests/TestSupport.h"

namespace {
using PrefabResources = EngineTest;

std::shared_ptr<const Prefab> TwoLevels() {
    return Prefab::Make("model", [](Scene& scene) {
        GameObject* root = GameObject::Create("built", scene);
        root->transform().SetLocalPosition({0, 0, 2});
        GameObject* part = GameObject::Create("part", scene);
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
    EXPECT_EQ(a->transform().Find("part")->Position(), (Vector3{11, 0, 2}));
    EXPECT_EQ(car->transform().ChildCount(), 2);
    GameObject* root = prefab->Instantiate();
    EXPECT_EQ(root->transform().Parent(), nullptr);
}

TEST_F(PrefabResources, LoadCachesAndRetriesWhileTheLoaderGivesNothing) {
    Resources::Clear();
    int calls = 0;
    bool ready = false;
    Resources::Register<std::string>("Words", [&]() -> std::shared_ptr<std::string> {
        ++calls;
        return ready ? std::make_shared<std::string>("hello") : nullptr;
    });
    EXPECT_EQ(Resources::Load<std::string>("Words"), nullptr);
    ready = true;
    auto first = Resources::Load<std::string>("Words");
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, "hello");
    EXPECT_EQ(Resources::Load<std::string>("Words"), first);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(Resources::Load<std::string>("Nothing"), nullptr);
    LogCapture log;
    EXPECT_EQ(Resources::Load<int>("Words"), nullptr) << "a resource of another type is not handed out";
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    Resources::Clear();
}
