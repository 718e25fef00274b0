#include "Engine/Core/GameObject.h"
#include "Tests/TestSupport.h"

#include <functional>

namespace {
using TransformStampTest = EngineTest;
}

TEST_F(TransformStampTest, GrowsWithAnyChangeUpTheParents) {
    SceneManager::CreateScene("Test");
    GameObject* root = GameObject::Create("Root");
    GameObject* child = GameObject::Create("Child");
    GameObject* other = GameObject::Create("Other");
    child->transform().SetParent(&root->transform());
    Transform& t = child->transform();
    uint64_t seen = t.WorldStamp();
    EXPECT_EQ(t.WorldStamp(), seen) << "reading changes nothing";
    other->transform().SetPosition({1, 2, 3});
    EXPECT_EQ(t.WorldStamp(), seen) << "an unrelated object";

    const std::function<void()> changes[] = {
        [&] {
            root->transform().SetPosition({0, 1, 0});
        },
        [&] { root->transform().SetLocalRotation(Quaternion::AngleAxis(10, Vector3::Up())); },
        [&] {
            root->transform().SetLocalScale({2, 2, 2});
        },
        [&] {
            t.SetLocalPosition({0, 0, 1});
        },
        [&] { t.SetRotation(Quaternion::AngleAxis(5, Vector3::Right())); },
        [&] { t.SetParent(&other->transform()); },
        [&] {
            other->transform().SetLocalPosition({5, 0, 0});
        },
    };
    for (size_t i = 0; i < std::size(changes); ++i) {
        changes[i]();
        EXPECT_GT(t.WorldStamp(), seen) << "change " << i;
        seen = t.WorldStamp();
    }
}
