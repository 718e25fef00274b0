/*
 * Checks the 4x4 matrices against independent answers: the transform hierarchy for placing points,
 * and plane geometry for the projection. The first test builds a parent and child with awkward
 * poses and sends the same points through both routes. The second needs no scene objects and feeds
 * points on the edges of the view to the matrix.
 */
#include "Engine/Core/GameObject.h"
#include "Engine/Core/Mathf.h"
#include "Engine/Core/Matrix4x4.h"
#include "Tests/TestSupport.h"

namespace {
void ExpectNear(Vector3 a, Vector3 b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}
using Matrix = EngineTest;
} // namespace

TEST_F(Matrix, TrsAgreesWithTransformsThroughParents) {
    SceneManager::CreateScene("Test");
    GameObject* parent = GameObject::Create("parent");
    GameObject* child = GameObject::Create("child");
    child->transform().SetParent(&parent->transform());
    parent->transform().SetPositionAndRotation({1, 2, 3}, Quaternion::Euler(10, 70, -20));
    // Uneven scale above a rotated child gives a sheared result that no single position, rotation
    // and scale can hold, so the two matrices have to be multiplied.
    parent->transform().SetLocalScale({2, 1, 0.5f});
    child->transform().SetLocalPosition({0.5f, -1, 4});
    child->transform().SetLocalRotation(Quaternion::Euler(-30, 15, 5));
    const Transform& p = parent->transform();
    const Transform& c = child->transform();
    // The child's matrix stands on the right because it acts on the point first. The parent has no
    // parent of its own, so its local pose is also its world pose.
    const Matrix4x4 world = Matrix4x4::TRS(p.LocalPosition(), p.LocalRotation(), p.LocalScale()) *
                            Matrix4x4::TRS(c.LocalPosition(), c.LocalRotation(), c.LocalScale());
    for (Vector3 v : {Vector3{0, 0, 0}, Vector3{1, 0, 0}, Vector3{-2, 3, 0.5f}})
        ExpectNear(world.MultiplyPoint3x4(v), c.TransformPoint(v));
    const Matrix4x4 back = world.Inverse() * world;
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(back.m[static_cast<size_t>(i)], Matrix4x4::Identity().m[static_cast<size_t>(i)], 1e-4f);
}

TEST_F(Matrix, PerspectiveMapsTheClipPlanesToTheDepthRange) {
    const Matrix4x4 p = Matrix4x4::Perspective(60.0f, 2.0f, 0.5f, 100.0f);
    // The view looks along -Z, so the near plane at distance 0.5 lies at z = -0.5.
    EXPECT_NEAR(p.MultiplyPoint({0, 0, -0.5f}).z, -1.0f, 1e-4f);
    EXPECT_NEAR(p.MultiplyPoint({0, 0, -100.0f}).z, 1.0f, 1e-4f);
    // The top edge of the view at distance d sits at d * tan(30 degrees).
    EXPECT_NEAR(p.MultiplyPoint({0, 10.0f * std::tan(30.0f * Mathf::Deg2Rad), -10.0f}).y, 1.0f, 1e-4f);
    // With an aspect of 2 the right edge lies twice as far out as the top edge, hence 20 in place
    // of 10.
    EXPECT_NEAR(p.MultiplyPoint({20.0f * std::tan(30.0f * Mathf::Deg2Rad), 0, -10.0f}).x, 1.0f, 1e-4f);
}
