/*
 * Checks the two ways to notice that an object moved in the world: a stamp that can be polled, and
 * a hook that reports watched transforms. Both must react to changes of the object itself, of its
 * current parent and of the parent link. Both tests run an ordered list of changes on one small
 * hierarchy, so each step builds on the state left by those before it.
 */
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
    // If reading raised the stamp, a caller comparing it with a remembered value would see
    // movement that never happened.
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
            // The same object was unrelated at the start of the test; it counts now because the
            // change before made it the parent.
            other->transform().SetLocalPosition({5, 0, 0});
        },
    };
    for (size_t i = 0; i < std::size(changes); ++i) {
        changes[i]();
        // Strictly greater also covers the change of parent, where the stamp must not fall back to
        // a lower value taken from the new parent.
        EXPECT_GT(t.WorldStamp(), seen) << "change " << i;
        // Renews the baseline, so the next change has to raise the stamp by itself.
        seen = t.WorldStamp();
    }
}

TEST_F(TransformStampTest, AWatchedTransformIsReportedWheneverItsStampGrows) {
    SceneManager::CreateScene("Test");
    GameObject* root = GameObject::Create("Root");
    GameObject* child = GameObject::Create("Child");
    GameObject* other = GameObject::Create("Other");
    child->transform().SetParent(&root->transform());
    Transform& t = child->transform();
    // A static can be used in the hook's lambda without a capture. It is set once per process,
    // hence the separate reset to 0.
    static int reports;
    reports = 0;
    // The hook is shared by all transforms, so the earlier one is kept and put back at the end.
    const auto saved = Transform::MovedHook;
    Transform::MovedHook = [](Transform&) { ++reports; };
    t.Watch();
    // Watches are counted: two calls need two Unwatch calls before the reports stop.
    t.Watch();
    struct Step {
        const char* label;
        std::function<void()> change;
        bool reported;
    };
    const Step steps[] = {
        {"an unrelated object",
         [&] {
             other->transform().SetPosition({1, 0, 0});
         },
         false},
        {"the parent moved",
         [&] {
             root->transform().SetPosition({0, 1, 0});
         },
         true},
        {"itself turned", [&] { t.SetLocalRotation(Quaternion::AngleAxis(5, Vector3::Up())); }, true},
        {"moved to another parent", [&] { t.SetParent(&other->transform()); }, true},
        {"the old parent moved",
         [&] {
             // The child left this parent in the step before, so moving it must no longer be
             // reported.
             root->transform().SetPosition({0, 2, 0});
         },
         false},
        {"the new parent scaled",
         [&] {
             other->transform().SetLocalScale({2, 2, 2});
         },
         true},
        {"one of two watches ended",
         [&] {
             // One watch is left, so the move that follows is still reported.
             t.Unwatch();
             other->transform().SetPosition({3, 0, 0});
         },
         true},
        {"the last watch ended",
         [&] {
             // The move still changes the child's world position, but nobody is watching any more.
             t.Unwatch();
             other->transform().SetPosition({4, 0, 0});
         },
         false},
    };
    for (const Step& s : steps) {
        const uint64_t stamp = t.WorldStamp();
        const int before = reports;
        s.change();
        // Asks whether there was a report and not how many, so one change may report more than
        // once.
        EXPECT_EQ(reports > before, s.reported) << s.label;
        // Report and stamp have to agree only while a watch is held; after the last Unwatch the
        // stamp may grow in silence.
        if (t.Watched()) {
            EXPECT_EQ(reports > before, t.WorldStamp() > stamp) << s.label;
        }
    }
    Transform::MovedHook = saved;
}
