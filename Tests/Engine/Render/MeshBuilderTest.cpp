/*
 * Checks generated meshes through their geometry instead of stored vertex lists: extents, winding,
 * placement and colour. The winding tests walk the index list in threes and compare the cross
 * product of two edges with a direction known to point outwards. The later tests chain parts on a
 * MeshBuilder, finish with Build, and read the vertex colours back to tell the parts or faces
 * apart.
 */
#include "Engine/Render/MeshBuilder.h"

#include <gtest/gtest.h>

#include <functional>

namespace {
struct Case {
    const char* name;
    std::function<std::shared_ptr<Mesh>()> make;
    Vector3 size;
};

void ExpectNear(Vector3 a, Vector3 b, float tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}
} // namespace

TEST(MeshBuilder, EveryPrimitiveHasItsSizeAndShowsItsOutside) {
    // Sizes are full extents: a cylinder of radius 0.5 and height 2 spans {1, 2, 1}, and a
    // capsule's height of 3 includes its round ends.
    const Case cases[] = {
        {"box",
         [] {
             return Primitives::Box({1, 2, 3});
         },
         {1, 2, 3}},
        {"wedge",
         [] {
             return Primitives::Wedge({1, 2, 3});
         },
         {1, 2, 3}},
        {"cylinder", [] { return Primitives::Cylinder(0.5f, 2.0f); }, {1, 2, 1}},
        {"sphere", [] { return Primitives::Sphere(1.0f); }, {2, 2, 2}},
        {"capsule", [] { return Primitives::Capsule(0.5f, 3.0f); }, {1, 3, 1}},
        {"disc", [] { return Primitives::Disc(2.0f); }, {4, 0, 4}},
        {"quad",
         [] {
             return Primitives::Quad({2, 3});
         },
         {2, 0, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto mesh = c.make();
        // An empty mesh would skip the triangle loop and pass unnoticed.
        ASSERT_GT(mesh->TriangleCount(), 0);
        ExpectNear(mesh->BoundsMax() - mesh->BoundsMin(), c.size, 0.02f);
        ExpectNear(mesh->BoundsCenter(), Vector3::Zero(), 0.02f);
        for (size_t i = 0; i < mesh->indices.size(); i += 3) {
            const Vertex& a = mesh->vertices[mesh->indices[i]];
            const Vertex& b = mesh->vertices[mesh->indices[i + 1]];
            const Vertex& d = mesh->vertices[mesh->indices[i + 2]];
            // The corner normals are summed because they may differ on curved surfaces. A triangle
            // with no area gives a zero cross product and fails as well.
            const Vector3 face = Vector3::Cross(b.position - a.position, d.position - a.position);
            // Clockwise seen from outside: the face normal agrees with the surface normal.
            ASSERT_GT(Vector3::Dot(face, a.normal + b.normal + d.normal), 0.0f) << "triangle " << i / 3;
        }
    }
}

// Uses no stored normals, so it also catches winding and normals that are flipped together. It
// relies on convex solids centred on the origin, where a triangle's centroid points outwards; a
// flat disc or quad would give a dot product of 0.
TEST(MeshBuilder, ClosedSolidsPointTheirFacesAwayFromTheirCentre) {
    for (const auto& mesh :
         {Primitives::Box(), Primitives::Sphere(), Primitives::Cylinder(), Primitives::Capsule()}) {
        SCOPED_TRACE(mesh->name);
        for (size_t i = 0; i < mesh->indices.size(); i += 3) {
            const Vector3 a = mesh->vertices[mesh->indices[i]].position;
            const Vector3 b = mesh->vertices[mesh->indices[i + 1]].position;
            const Vector3 c = mesh->vertices[mesh->indices[i + 2]].position;
            const Vector3 centre = (a + b + c) / 3.0f;
            ASSERT_GT(Vector3::Dot(Vector3::Cross(b - a, c - a), centre), 0.0f) << "triangle " << i / 3;
        }
    }
}

TEST(MeshBuilder, PartsKeepTheirPoseAndColour) {
    const Color red{1, 0, 0, 1};
    const auto mesh = MeshBuilder()
                          .Box({0, 0, 0}, {1, 1, 1}, Color::White())
                          .Cylinder({3, 0, 0}, 0.5f, 2.0f, red, Quaternion::AngleAxis(90, Vector3::Forward()))
                          .Build("parts");
    // The quarter turn about z lays the cylinder along x: centre 3 plus half its height of 2 ends
    // at 4, while the box supplies the minimum of -0.5.
    ExpectNear(mesh->BoundsMin(), {-0.5f, -0.5f, -0.5f}, 1e-4f);
    ExpectNear(mesh->BoundsMax(), {4.0f, 0.5f, 0.5f}, 1e-4f);
    int redVertices = 0;
    for (const Vertex& v : mesh->vertices)
        if (v.color == red) {
            ++redVertices;
            EXPECT_GE(v.position.x, 1.99f) << "the rotated cylinder lies along x from 2 to 4";
        }
    // Without this, losing the colour would leave the loop above with nothing to check.
    EXPECT_GT(redVertices, 0);
}

TEST(MeshBuilder, PaintedSphereFillsEachFaceWithOneColour) {
    const Color dark{0.1f, 0.1f, 0.1f, 1};
    const auto mesh = MeshBuilder()
                          .PaintedSphere(
                              {}, 1.0f, [&](Vector3 d) { return d.x > 0 ? dark : Color::White(); }, 8, 16)
                          .Build("ball");
    int darkFaces = 0;
    for (size_t i = 0; i < mesh->indices.size(); i += 3) {
        const Color c = mesh->vertices[mesh->indices[i]].color;
        EXPECT_EQ(mesh->vertices[mesh->indices[i + 1]].color, c);
        EXPECT_EQ(mesh->vertices[mesh->indices[i + 2]].color, c);
        darkFaces += c == dark;
    }
    // The share counts faces, not area, and the tolerance leaves room for faces along the dividing
    // line at x = 0.
    EXPECT_NEAR(static_cast<float>(darkFaces) / static_cast<float>(mesh->TriangleCount()), 0.5f, 0.1f);
}
