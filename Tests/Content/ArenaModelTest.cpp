#include "Content/ArenaModel.h"
#include "Engine/Core/GameObject.h"
#include "Engine/Render/Renderer.h"
#include "Runtime/Match/ArenaBounds.h"
#include "Tests/TestSupport.h"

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
    const Mesh& floor = MeshOf("Floor");
    for (size_t i = 0; i < floor.indices.size(); i += 3) {
        const Vector3 a = floor.vertices[floor.indices[i]].position,
                      b = floor.vertices[floor.indices[i + 1]].position,
                      c = floor.vertices[floor.indices[i + 2]].position;
        area += Vector3::Cross(b - a, c - a).Magnitude() * 0.5f;
    }
    ForTriangles(floor, [](Vector3 p, Vector3 n, Color c) {
        EXPECT_LT(ArenaBounds::Outside(p), 1e-3f);
        EXPECT_GT(n.y, 0.99f);
        if (p.z > 1.0f) {
            EXPECT_GT(c.b, c.r) << "Blue half at +z";
        } else if (p.z < -1.0f) {
            EXPECT_GT(c.r, c.b) << "Orange half at -z";
        }
    });
    // Field with rounded corners, plus both goal floors.
    using AB = ArenaBounds;
    const float field = 4 * AB::HX * AB::HZ - (4.0f - 3.14159265f) * AB::CornerR * AB::CornerR;
    const float goals = 2 * (2 * AB::GoalHalf * AB::GoalD);
    EXPECT_NEAR(area, field + goals, 0.01f * (field + goals));
}

TEST_F(ArenaModelTest, WallsStandOnTheBoundaryFacingIntoTheField) {
    int faces = 0;
    ForTriangles(MeshOf("Walls"), [&](Vector3 p, Vector3 n, Color) {
        ++faces;
        EXPECT_LT(ArenaBounds::Outside(p), 0.2f) << "on the boundary";
        EXPECT_EQ(ArenaBounds::Outside(p + n * 0.5f), 0.0f) << "the inside is in front";
        EXPECT_GT(ArenaBounds::Outside(p - n * 0.5f), 0.1f) << "the outside is behind";
    });
    EXPECT_GT(faces, 100);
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
        EXPECT_EQ(tint.b > tint.r, blue);
        const Vector3 c = net->mesh->BoundsCenter();
        EXPECT_GT(blue ? c.z : -c.z, ArenaBounds::HZ);
    }
}
