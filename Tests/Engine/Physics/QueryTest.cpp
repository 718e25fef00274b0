/*
 * Lays out a few colliders, casts rays and spheres at them, and compares the reported collider,
 * distance and normal with values worked out by hand. Hits are told apart by the name of the
 * GameObject that carries the collider. Queries see a static collider where the last sync placed
 * it, so a test that moves a Transform first calls Physics::SyncTransforms or lets a step do it;
 * switching a collider on or off needs no sync. The last test has no hand-made distances and holds
 * single and grouped rays against the full sorted list.
 */
#include "Tests/Engine/Physics/PhysicsFixture.h"

#include "Content/ArenaColliders.h"
#include "Engine/Core/Mathf.h"
#include "Engine/Core/SceneManager.h"
#include <array>

#include <cmath>
#include <functional>

namespace {
using QueryTest = PhysicsTest;
using QTI = QueryTriggerInteraction;

// A hit without a collider gives an empty name, so a failed comparison prints a readable mismatch
// instead of dereferencing null.
std::string NameOf(const RaycastHit& h) {
    return h.collider ? h.collider->gameObject().Name() : "";
}
} // namespace

// The ray starts at the centre of a 2 m box, so the first surface it could report is that of the
// box behind it.
TEST_F(QueryTest, RayStartingInsideABoxIgnoresIt) {
    StaticBox("Inside", {0, 0, 0}, {2, 2, 2});
    StaticBox("Beyond", {5, 0, 0}, {1, 1, 1});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, Vector3::Right(), hit, 10.0f));
    EXPECT_EQ(NameOf(hit), "Beyond");
    // Sizes are full edge lengths: the near face of Beyond is at 5 - 0.5 = 4.5.
    EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);
    EXPECT_NEAR(hit.normal.x, -1.0f, 1e-4f) << "facing the caster";
    EXPECT_EQ(hit.rigidbody, nullptr);
    // From outside, the same box is hit as usual.
    ASSERT_TRUE(Physics::Raycast({-3, 0, 0}, Vector3::Right(), hit, 10.0f));
    EXPECT_EQ(NameOf(hit), "Inside");
    // Inside spans x from -1 to 1, so from x = -3 the ray travels 2 m.
    EXPECT_NEAR(hit.distance, 2.0f, 1e-4f);
}

// The trigger's face at x = 1.5 lies before the solid one at 3.5, so the name of the nearest hit
// tells whether the trigger was counted.
TEST_F(QueryTest, TriggersSeenOrIgnoredAsAsked) {
    BoxCollider* trigger = StaticBox("Trigger", {2, 0, 0}, {1, 1, 1});
    trigger->SetTrigger(true);
    StaticBox("Solid", {4, 0, 0}, {1, 1, 1});
    struct Case {
        // The global switch matters under UseGlobal alone; Ignore and Collide override it, which
        // the last two cases show by asking for the opposite of the switch.
        bool global;
        QTI ask;
        const char* expected;
    } cases[] = {
        {true, QTI::UseGlobal, "Trigger"},
        {false, QTI::UseGlobal, "Solid"},
        {true, QTI::Ignore, "Solid"},
        {false, QTI::Collide, "Trigger"},
    };
    for (const Case& c : cases) {
        Physics::SetQueriesHitTriggers(c.global);
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast({0, 0, 0}, Vector3::Right(), hit, 10.0f, Physics::AllLayers, c.ask));
        EXPECT_EQ(NameOf(hit), c.expected) << "global " << c.global << " ask " << int(c.ask);
    }
}

TEST_F(QueryTest, AllHitsSortedNearestFirstWithMaskAndBuffer) {
    // Created out of order; one on layer 3.
    StaticBox("D", {8, 0, 0}, {1, 1, 1});
    // The near faces are at 1.5 for A, 3.5 for B, 5.5 for C, 7.5 for D and 9.5 for the sphere, so
    // the expected order differs from the order of creation.
    StaticBox("B", {4, 0, 0}, {1, 1, 1});
    StaticBox("C", {6, 0, 0}, {1, 1, 1})->SetLayer(3);
    StaticBox("A", {2, 0, 0}, {1, 1, 1});
    Rigidbody* body = DynamicSphere("Body", {10, 0, 0}, 0.5f);
    body->SetUseGravity(false);

    std::array<RaycastHit, 8> hits;
    int n = Physics::RaycastAll({0, 0, 0}, Vector3::Right(), hits, 20.0f);
    ASSERT_EQ(n, 5);
    const char* order[] = {"A", "B", "C", "D", "Body"};
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(NameOf(hits[i]), order[i]);
        if (i > 0) {
            EXPECT_LT(hits[i - 1].distance, hits[i].distance);
        }
    }
    // Body is the one entry with a Rigidbody; the hit must lead to the same object the helper
    // returned.
    EXPECT_EQ(hits[4].rigidbody, body);

    // A layer number is a bit position: 1u << 3 is 8, and its complement clears that one bit. A,
    // B, D and Body remain, which moves D up to index 2.
    n = Physics::RaycastAll({0, 0, 0}, Vector3::Right(), hits, 20.0f, Physics::AllLayers & ~(1u << 3));
    ASSERT_EQ(n, 4);
    EXPECT_EQ(NameOf(hits[2]), "D") << "C is on a masked layer";

    std::array<RaycastHit, 2> two;
    n = Physics::RaycastAll({0, 0, 0}, Vector3::Right(), two, 20.0f);
    // The return value is the number of entries written, so it stops at the buffer's size of 2
    // although five colliders lie on the ray.
    ASSERT_EQ(n, 2);
    EXPECT_EQ(NameOf(two[0]), "A");
    // D was created before B, so a query that simply stopped after the first two it came across
    // could fail here.
    EXPECT_EQ(NameOf(two[1]), "B") << "a short buffer keeps the nearest";

    n = Physics::RaycastAll({0, 0, 0}, Vector3::Right(), hits, 5.0f);
    // A at 1.5 and B at 3.5 are within 5 m, while C begins at 5.5.
    EXPECT_EQ(n, 2) << "max distance";
}

TEST_F(QueryTest, SphereCastHitsWhatARayMisses) {
    StaticBox("Post", {5, 0, 0.9f}, {1, 1, 1}); // its near face edge is 0.4 m beside the line
    RaycastHit hit;
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, Vector3::Right(), hit, 10.0f));
    // The sphere touches the edge at x = 4.5, z = 0.4 when its centre is sqrt(0.25 - 0.16) = 0.3 m
    // before it, so the distance is about 4.2. It measures the travel of the centre, not the way
    // to the contact point. The bounds below exclude 4.0, which a flush hit on the face would
    // give, and 4.5, where the face itself is.
    ASSERT_TRUE(Physics::SphereCast({0, 0, 0}, 0.5f, Vector3::Right(), hit, 10.0f));
    EXPECT_EQ(NameOf(hit), "Post");
    EXPECT_GT(hit.distance, 4.0f);
    EXPECT_LT(hit.distance, 4.5f);
    std::array<RaycastHit, 4> hits;
    // One collider gives one entry, even where the sphere could touch it in several places.
    EXPECT_EQ(Physics::SphereCastAll({0, 0, 0}, 0.5f, Vector3::Right(), hits, 10.0f), 1);
    // A sphere that starts overlapping the post does not report it.
    EXPECT_FALSE(Physics::SphereCast({5, 0, 0}, 0.5f, Vector3::Right(), hit, 10.0f));
}

// A collider takes part in queries when it is enabled and its object is active. The test turns
// these two switches separately and casts after each change without a sync, so both must act at
// once.
TEST_F(QueryTest, DisabledCollidersAreNeverHit) {
    BoxCollider* box = StaticBox("Box", {3, 0, 0}, {1, 1, 1});
    EXPECT_TRUE(Physics::Raycast({0, 0, 0}, Vector3::Right(), 10.0f));
    box->SetEnabled(false);
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, Vector3::Right(), 10.0f));
    RaycastHit hit;
    EXPECT_FALSE(Physics::SphereCast({0, 0, 0}, 0.3f, Vector3::Right(), hit, 10.0f));
    // The object goes inactive before the collider is enabled again, so that in the next cast the
    // inactive object is the one reason for a miss.
    box->gameObject().SetActive(false);
    box->SetEnabled(true);
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, Vector3::Right(), 10.0f)) << "its object is inactive";
    box->gameObject().SetActive(true);
    EXPECT_TRUE(Physics::Raycast({0, 0, 0}, Vector3::Right(), 10.0f));
}

TEST_F(QueryTest, MeshIsHitFromItsFrontOnly) {
    GameObject* go = GameObject::Create("Ground");
    auto* mesh = go->AddComponent<MeshCollider>();
    // Two triangles of a 10 m square at y = 0, facing up: Cross(b - a, c - a) points to +y.
    mesh->SetMesh({{-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5}}, {0, 1, 2, 0, 2, 3});
    RaycastHit hit;
    // x = z = 1 lies on the diagonal that both triangles share, so this ray also shows that no gap
    // opens along a common edge.
    ASSERT_TRUE(Physics::Raycast({1, 3, 1}, Vector3::Down(), hit, 10.0f));
    EXPECT_NEAR(hit.distance, 3.0f, 1e-4f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);
    // The surface is 3 m away and the limit is 10 m, so the side it is approached from is what
    // makes this ray miss.
    EXPECT_FALSE(Physics::Raycast({1, -3, 1}, Vector3::Up(), 10.0f)) << "from behind";
}

TEST_F(QueryTest, BadMeshIndicesAreDroppedWithAWarning) {
    GameObject* go = GameObject::Create("Ground");
    auto* mesh = go->AddComponent<MeshCollider>();
    LogCapture log;
    // Ten indices for three vertices: 0,1,2 is a proper triangle, 0,1,7 points past the last
    // vertex, 0,0,1 repeats a vertex and has no area, and the final 2 does not fill a triangle.
    // One triangle stays, and the faults share one warning.
    mesh->SetMesh({{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}, {0, 1, 2, 0, 1, 7, 0, 0, 1, 2});
    EXPECT_EQ(mesh->TriangleCount(), 1);
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    // The point (0.2, 0.2) lies within the remaining triangle, since x + z is below 1.
    EXPECT_TRUE(Physics::Raycast({0.2f, 1, 0.2f}, Vector3::Down(), 2.0f));
    // Setting a mesh replaces the old one completely, so the triangle that was just hit must be
    // gone without a sync.
    mesh->SetMesh({}, {});
    EXPECT_FALSE(Physics::Raycast({0.2f, 1, 0.2f}, Vector3::Down(), 2.0f))
        << "an empty mesh is hit by nothing";
}

TEST_F(QueryTest, HitDistanceOnATurnedBoxIsExact) {
    BoxCollider* box = StaticBox("Turned", {0, 0, 0}, {2, 2, 2});
    box->transform().SetRotation(Quaternion::AngleAxis(30.0f, Vector3::Up()));
    // The rotation was written to the Transform, and queries would still see the unturned box
    // without this call. Its face at x = -1 would give a distance of 4.
    Physics::SyncTransforms();
    RaycastHit hit;
    // 1 / cos 30 is about 1.1547, so the distance comes to about 3.8453. The height of 0.3 changes
    // nothing, because the sides stay upright in a turn about y.
    ASSERT_TRUE(Physics::Raycast({-5, 0.3f, 0}, Vector3::Right(), hit, 10.0f));
    // The face at local x = -1 lies 1 m from the centre along (cos 30, 0, -sin 30): the ray meets it at
    // x = -1 / cos 30.
    EXPECT_NEAR(hit.distance, 5.0f - 1.0f / std::cos(30.0f * Mathf::Deg2Rad), 1e-4f);
    // The box's own left direction, turned with the box, is the expected normal. A dot product of
    // 1 between two unit vectors means they point the same way.
    const Vector3 faceNormal = Quaternion::AngleAxis(30.0f, Vector3::Up()) * Vector3::Left();
    EXPECT_NEAR(Vector3::Dot(hit.normal, faceNormal), 1.0f, 1e-4f);
}

TEST_F(QueryTest, RaysOnLargeSlabsAndSpheresAreExact) {
    // The top of the slab is at y = -5 + 5 = 0, so the height of a ray's origin is also its drop
    // to the surface.
    StaticBox("Slab", {0.0f, -5.0f, 0.0f}, {88.0f, 10.0f, 126.0f});
    GameObject* ball = GameObject::Create("Ball");
    ball->transform().SetPosition({10.0f, 3.0f, 10.0f});
    ball->AddComponent<SphereCollider>()->SetRadius(1.0f);
    struct Case {
        // dir need not have length 1. The slanted case drops 0.3 m along (0.2, -1, 0), whose
        // length is sqrt(1.04), and so expects about 0.306 m: distances are in metres, not
        // multiples of dir.
        Vector3 from, dir;
        float distance;
    } cases[] = {
        {{30.1f, 0.26f, -41.7f}, {0, -1, 0}, 0.26f}, // a wheel ray near a corner of the slab
        {{-12.3f, 0.3f, 55.0f}, {0.2f, -1, 0}, 0.3f * std::sqrt(1.04f)},
        {{10.0f, 3.0f, 5.0f}, {0, 0, 1}, 4.0f},   // the sphere's near side
        {{10.0f, 8.0f, 10.0f}, {0, -1, 0}, 4.0f}, // its top
    };
    for (const Case& c : cases) {
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast(c.from, c.dir, hit, 10.0f));
        // The tolerance is absolute up to 1 m and grows with the distance beyond it: 2e-6 for the
        // wheel ray, 8e-6 for the 4 m rays.
        EXPECT_NEAR(hit.distance, c.distance, 2e-6f * std::max(1.0f, c.distance));
        // Checks the point against the distance: the way from the origin to hit.point, measured
        // along the unit direction, must be the same length.
        EXPECT_NEAR(Vector3::Dot(hit.point - c.from, c.dir.Normalized()), hit.distance, 1e-5f);
    }
    EXPECT_FALSE(Physics::Raycast({10.0f, 3.0f, 10.0f}, Vector3::Right(), 0.5f)) << "inside the ball";
}

TEST_F(QueryTest, StaticColliderMovedWithItsParentIsFoundAfterASync) {
    GameObject* holder = GameObject::Create("Holder");
    BoxCollider* box = StaticBox("Box", {3, 0, 0}, {1, 1, 1});
    box->transform().SetParent(&holder->transform());
    holder->transform().SetPosition({0, 0, 10});
    // The holder has already taken the box to z = 10, but the query still finds it at z = 0,
    // because moving a Transform does not touch the placement that queries use.
    EXPECT_TRUE(Physics::Raycast({0, 0, 0}, Vector3::Right(), 10.0f)) << "not yet synchronised";
    Physics::SyncTransforms();
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, Vector3::Right(), 10.0f));
    EXPECT_TRUE(Physics::Raycast({0, 0, 10}, Vector3::Right(), 10.0f));
}

// Only static colliders whose transform moved are placed again on a sync; every way of moving one must
// reach it: its own moves, any parent's, re-parenting, and moves while it was switched off.
TEST_F(QueryTest, EveryWayOfMovingAStaticColliderIsSeenAfterASync) {
    struct Case {
        const char* label;
        // Receives the box and the two objects above it; a case uses just those it needs.
        std::function<void(GameObject& box, GameObject& parent, GameObject& grandparent)> move;
        /// where the box's centre ends up, and its size along x afterwards (m)
        Vector3 centre;
        // Differs from 1 in the scaled case alone, where the near face moves as well as the
        // centre.
        float sizeX = 1.0f;
    };
    const Case cases[] = {
        {"moved itself",
         [](GameObject& b, GameObject&, GameObject&) {
             b.transform().SetPosition({3, 5, 0});
         },
         {3, 5, 0}},
        {"parent moved",
         [](GameObject&, GameObject& p, GameObject&) {
             p.transform().SetPosition({0, 5, 0});
         },
         {3, 5, 0}},
        {"grandparent moved",
         [](GameObject&, GameObject&, GameObject& g) {
             g.transform().SetPosition({0, 0, 6});
         },
         {3, 0, 6}},
        {"parent turned",
         [](GameObject&, GameObject& p, GameObject&) {
             // A quarter turn about z swings the box from (3, 0, 0) round to (0, -3, 0).
             p.transform().SetRotation(Quaternion::AngleAxis(-90.0f, Vector3::Forward()));
         },
         {0, -3, 0}},
        {"parent scaled",
         [](GameObject&, GameObject& p, GameObject&) {
             // The scale works from the parent's origin, so it doubles the offset from 3 to 6 as
             // well as the box's size.
             p.transform().SetLocalScale({2, 2, 2});
         },
         {6, 0, 0},
         2.0f},
        {"moved under another parent",
         [](GameObject& b, GameObject&, GameObject&) {
             GameObject* other = GameObject::Create("Other");
             other->transform().SetPosition({0, -4, 0});
             // With false the box keeps its local position (3, 0, 0), which under Other at y = -4
             // becomes (3, -4, 0). Keeping the world position instead would leave it where it was
             // and test nothing.
             b.transform().SetParent(&other->transform(), false);
         },
         {3, -4, 0}},
        {"moved while disabled",
         [](GameObject& b, GameObject&, GameObject&) {
             b.GetComponent<BoxCollider>()->SetEnabled(false);
             b.transform().SetPosition({3, 5, 0});
             // This sync runs while the collider is off. The move must not be used up by it:
             // switching the collider on again has to bring it in at the new place.
             Physics::SyncTransforms();
             b.GetComponent<BoxCollider>()->SetEnabled(true);
         },
         {3, 5, 0}},
        {"parent moved while the box was inactive",
         [](GameObject& b, GameObject& p, GameObject&) {
             b.SetActive(false);
             p.transform().SetPosition({0, 5, 0});
             // The same for a move that came from above: the inactive box is passed over here but
             // must not miss its parent's move.
             Physics::SyncTransforms();
             b.SetActive(true);
         },
         {3, 5, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new scene for each case, so that no box from an earlier one can be hit in place of the
        // box under test.
        SceneManager::Shutdown();
        SceneManager::CreateScene("Test");
        GameObject* grandparent = GameObject::Create("Grandparent");
        GameObject* parent = GameObject::Create("Parent");
        parent->transform().SetParent(&grandparent->transform());
        BoxCollider* box = StaticBox("Box", {3, 0, 0}, {1, 1, 1});
        // Parented after it joined the world, so that the watch has to follow it into the tree.
        box->transform().SetParent(&parent->transform());
        // Settles the starting pose and proves it with a hit, so that the second sync has to deal
        // with the move and nothing else.
        Physics::SyncTransforms();
        ASSERT_TRUE(Physics::Raycast({0, 0, 0}, Vector3::Right(), 10.0f));
        c.move(box->gameObject(), *parent, *grandparent);
        Physics::SyncTransforms();
        RaycastHit hit;
        // The ray starts 3 m to the left of the expected centre, at its height and depth. A 1 m
        // box is then hit at 2.5, the doubled one at 2.
        const Vector3 from = c.centre - Vector3{3, 0, 0};
        ASSERT_TRUE(Physics::Raycast(from, Vector3::Right(), hit, 10.0f));
        EXPECT_EQ(NameOf(hit), "Box");
        EXPECT_NEAR(hit.distance, 3.0f - c.sizeX * 0.5f, 1e-4f);
        // The scaled box ends at (6, 0, 0), still on the old ray, so the check for an empty place
        // is left out for it.
        if (!(c.centre.y == 0.0f && c.centre.z == 0.0f)) {
            EXPECT_FALSE(Physics::Raycast({0, 0, 0}, Vector3::Right(), 10.0f)) << "gone from where it was";
        }
    }
}

TEST_F(QueryTest, AStaticBoxMovedFromUnderARestingBoxLetsItFall) {
    GameObject* holder = GameObject::Create("Holder");
    BoxCollider* table = StaticBox("Table", {0, -0.5f, 0}, {4, 1, 4});
    table->transform().SetParent(&holder->transform());
    Rigidbody* box = DynamicBox("Box", {0, 0.5f, 0}, {1, 1, 1});
    // Sixty steps are half a second, enough to settle with the centre half a box above the table's
    // top at y = 0.
    Steps(60);
    ASSERT_NEAR(box->Position().y, 0.5f, 0.01f) << "resting on the table";
    holder->transform().SetPosition({10, 0, 0});
    // No sync is called here: the step itself must pick up the holder's move. Half a second of
    // free fall is about 1 m, well past the limit of -0.2.
    Steps(60);
    EXPECT_LT(box->Position().y, -0.2f) << "the step placed the table where its parent took it";
}

// The wheels cast their four rays as one group and single rays keep only their nearest hit; both must
// give exactly what the sorted list of every hit puts first, on the real arena with bodies in it.
TEST_F(QueryTest, GroupedAndNearestRaysMatchTheFullSortedQueryInTheArena) {
    ArenaColliders::Create(*SceneManager::ActiveScene());
    CarBody("Car", {3.0f, 0.2f, -7.0f});
    DynamicSphere("Ball", {0.0f, 0.93f, 0.0f}, 0.93f);
    // The trigger is there to be ignored. If one of the three queries counted it, the results near
    // it would no longer agree.
    BoxCollider* trigger = StaticBox("Trigger", {0.0f, 1.0f, 30.0f}, {4, 2, 4});
    trigger->SetTrigger(true);
    Physics::SyncTransforms();
    const Vector3 directions[] = {Vector3::Down(), Vector3{0.3f, -1.0f, 0.1f}, Vector3{-1.0f, -0.2f, 0.0f},
                                  Vector3{0.0f, 1.0f, 0.0f}};
    int compared = 0, hitCount = 0;
    for (const Vector3 dir : directions)
        for (float x = -40.0f; x <= 40.0f; x += 7.3f)
            for (float z = -50.0f; z <= 50.0f; z += 9.1f)
                for (float y : {0.3f, 1.5f, 17.0f}) {
                    // The corners of a 0.8 by 1.3 m rectangle, so the rays of a group can meet
                    // different colliders.
                    const std::array<Vector3, 4> origins = {Vector3{x, y, z}, Vector3{x + 0.8f, y, z},
                                                            Vector3{x, y, z + 1.3f},
                                                            Vector3{x + 0.8f, y, z + 1.3f}};
                    std::array<RaycastHit, 4> grouped;
                    std::array<bool, 4> found;
                    // grouped[i] and found[i] belong to origins[i]; the rays share direction,
                    // length and filter.
                    Physics::RaycastGroup(origins, dir, 2.0f, grouped, found, Physics::AllLayers,
                                          QTI::Ignore);
                    for (size_t i = 0; i < origins.size(); ++i) {
                        // Should a ray meet more than eight colliders, a full buffer still keeps
                        // the nearest ones, so all[0] remains the right reference.
                        std::array<RaycastHit, 8> all;
                        const int n =
                            Physics::RaycastAll(origins[i], dir, all, 2.0f, Physics::AllLayers, QTI::Ignore);
                        RaycastHit single;
                        const bool any =
                            Physics::Raycast(origins[i], dir, single, 2.0f, Physics::AllLayers, QTI::Ignore);
                        ASSERT_EQ(any, n > 0);
                        ASSERT_EQ(found[i], n > 0);
                        ++compared;
                        // Without a hit there is no first entry to compare with; agreement on the
                        // miss was checked above.
                        if (n == 0) continue;
                        ++hitCount;
                        // Compared with exact equality on purpose: a tolerance would hide a second
                        // way of calculating that rounds differently.
                        for (const RaycastHit* h : {&single, &grouped[i]}) {
                            EXPECT_EQ(h->collider, all[0].collider);
                            EXPECT_EQ(h->distance, all[0].distance);
                            EXPECT_EQ(h->point, all[0].point);
                            EXPECT_EQ(h->normal, all[0].normal);
                        }
                    }
                }
    // Guards against a pass in which nearly every ray misses. The loops give 4 directions x 11 x
    // 11 x 3 positions x 4 rays = 5808 comparisons, so more than 580 must hit.
    EXPECT_GT(hitCount, compared / 10) << "the table should hit the arena often";
}
