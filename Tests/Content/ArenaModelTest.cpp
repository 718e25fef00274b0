/*
 * Builds the arena's drawn model in a new scene and measures its meshes, triangle by triangle,
 * against the field's dimensions and the colliders. The fixture builds the model before each test
 * and keeps its root; the tests look parts up by name below it. A shared walker hands over one
 * centre, normal and colour per triangle. The ray test creates the colliders itself before it
 * casts anything.
 */
#include "Content/ArenaColliders.h"
#include "Content/ArenaModel.h"
#include "Engine/Physics/Physics.h"
#include "Engine/Core/GameObject.h"
#include "Engine/Render/Renderer.h"
#include "Runtime/Match/ArenaBounds.h"
#include "Tests/TestSupport.h"

#include <cmath>
#include <string>
#include <vector>

namespace {
class ArenaModelTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        root = ArenaModel::Build(SceneManager::CreateScene("Test"));
    }
    const Mesh& MeshOf(const char* path) {
        Transform* t = root->transform().Find(path);
        EXPECT_NE(t, nullptr) << path;
        return *t->gameObject().GetComponent<MeshRenderer>()->mesh;
    }
    // Takes the indices three at a time, one triangle per call. The position is the centroid, but
    // normal and colour come from the first corner alone, so they speak for the whole triangle
    // only where its corners agree.
    template <class F> static void ForTriangles(const Mesh& m, F f) {
        for (size_t i = 0; i < m.indices.size(); i += 3) {
            const Vertex& a = m.vertices[m.indices[i]];
            const Vertex& b = m.vertices[m.indices[i + 1]];
            const Vertex& c = m.vertices[m.indices[i + 2]];
            f((a.position + b.position + c.position) / 3.0f, a.normal, a.color);
        }
    }
    GameObject* root = nullptr;
};
} // namespace

TEST_F(ArenaModelTest, TheFloorFillsTheFieldWithBlueOnThePlusZHalf) {
    float area = 0.0f;
    Transform* tiles = root->transform().Find("Floor");
    ASSERT_NE(tiles, nullptr);
    ASSERT_GT(tiles->ChildCount(), 1) << "the floor comes in tiles";
    for (int k = 0; k < tiles->ChildCount(); ++k) {
        const Mesh& floor = *tiles->GetChild(k)->gameObject().GetComponent<MeshRenderer>()->mesh;
        for (size_t i = 0; i < floor.indices.size(); i += 3) {
            const Vector3 a = floor.vertices[floor.indices[i]].position,
                          b = floor.vertices[floor.indices[i + 1]].position,
                          c = floor.vertices[floor.indices[i + 2]].position;
            // Half the cross product's length is the triangle's area: edges of 2 and 3 at a right
            // angle give 6, halved to 3. Overlapping tiles count twice, so the sum shows doubled
            // floor as well as holes.
            area += Vector3::Cross(b - a, c - a).Magnitude() * 0.5f;
        }
        ForTriangles(floor, [](Vector3 p, Vector3 n, Color c) {
            EXPECT_LT(ArenaBounds::Outside(p), 1e-3f);
            EXPECT_GT(n.y, 0.99f);
            // Triangles centred within 1 of the halfway line get no colour check.
            if (p.z > 1.0f) {
                EXPECT_GT(c.b, c.r) << "Blue half at +z";
            } else if (p.z < -1.0f) {
                EXPECT_GT(c.r, c.b) << "Orange half at -z";
            }
        });
    }
    // Field with rounded corners, plus both goal floors.
    using AB = ArenaBounds;
    // HX and HZ are half extents, so 4 * HX * HZ is the full rectangle. Each rounded corner swaps
    // a square of side CornerR for a quarter disc; the four together lose (4 - pi) * CornerR
    // squared, about 3.43 for a radius of 2.
    const float field = 4 * AB::HX * AB::HZ - (4.0f - 3.14159265f) * AB::CornerR * AB::CornerR;
    const float goals = 2 * (2 * AB::GoalHalf * AB::GoalD);
    EXPECT_NEAR(area, field + goals, 0.01f * (field + goals));
}

TEST_F(ArenaModelTest, TheDrawnWallsAndCeilingLieOnTheCollisionSurfacesFacingIn) {
    // A ray back from half a metre in front of each drawn triangle meets the colliders half a metre
    // on: the look shows the surfaces the cars and the ball meet, curves included.
    ArenaColliders::Create(root->GetScene());
    Physics::SyncTransforms();
    std::vector<std::string> parts = {"Walls", "Trims", "Ceiling"};
    // rfind with position 0 is a prefix test. With the three fixed parts, the minimum of 14 below
    // asks for at least 11 glass panels.
    for (Transform* c : root->transform().Children())
        if (c->gameObject().Name().rfind("Glass_", 0) == 0) parts.push_back(c->gameObject().Name());
    ASSERT_GE(parts.size(), 14u);
    int faces = 0, curved = 0;
    for (const std::string& part : parts) {
        SCOPED_TRACE(part);
        int misses = 0;
        ForTriangles(MeshOf(part.c_str()), [&](Vector3 p, Vector3 n, Color) {
            ++faces;
            // Neither upright nor level: a 45 degree slope has a normal of y = 0.71 and counts,
            // while an upright wall has 0 and does not, even where it bends round a corner.
            curved += std::fabs(n.y) > 0.1f && std::fabs(n.y) < 0.9f;
            const Vector3 from = p + n * 0.5f;
            EXPECT_EQ(ArenaBounds::Outside(from), 0.0f) << "faces into the arena";
            RaycastHit hit;
            // The ray may travel 1 and has to hit between 0.46 and 0.54. Misses are tallied, so a
            // displaced part reports one number and not a failure per triangle.
            if (!Physics::Raycast(from, -n, hit, 1.0f) || std::fabs(hit.distance - 0.5f) > 0.04f) ++misses;
        });
        EXPECT_EQ(misses, 0);
    }
    // Without these minimums, empty meshes would pass, since the loop would have nothing to
    // reject.
    EXPECT_GT(faces, 2000);
    EXPECT_GT(curved, 500) << "the curves are drawn as curves";
}

TEST_F(ArenaModelTest, GoalsSitBehindTheirLinesInTeamColours) {
    for (const char* name : {"Goal_Blue", "Goal_Orange"}) {
        SCOPED_TRACE(name);
        Transform* goal = root->transform().Find(name);
        ASSERT_NE(goal, nullptr);
        const bool blue = std::string(name) == "Goal_Blue";
        const auto* net = goal->Find("Net")->gameObject().GetComponent<MeshRenderer>();
        EXPECT_TRUE(net->material->IsTransparent());
        const Color tint = net->material->GetColor("_BaseColor");
        // One comparison covers both goals: blue must exceed red for the blue net and must not for
        // the orange one.
        EXPECT_EQ(tint.b > tint.r, blue);
        const Vector3 c = net->mesh->BoundsCenter();
        // Flipping the sign for orange turns both cases into a distance along the goal's own
        // direction, which has to exceed HZ.
        EXPECT_GT(blue ? c.z : -c.z, ArenaBounds::HZ);
    }
}
