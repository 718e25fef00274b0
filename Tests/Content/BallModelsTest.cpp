/*
 * Checks the ball looks for size and colouring, and that the built-in look sits below the ball
 * object. Looks come from templates by id, and a tally of triangle colours tells one pattern from
 * the other.
 */
#include "Content/BallModels.h"
#include "Engine/Core/GameObject.h"
#include "Engine/Render/Renderer.h"
#include "Runtime/Match/GamePhysics.h"
#include "Tests/TestSupport.h"

#include <map>

namespace {
using BallModelsTest = EngineTest;

/// Share of the surface's triangles per colour.
std::map<std::tuple<float, float, float>, float> Tones(const Mesh& m) {
    // Each triangle adds an equal share under its first corner's exact colour: with 200 triangles,
    // 50 of one colour come to 0.25. Shares go by triangle count, not by area.
    std::map<std::tuple<float, float, float>, float> out;
    for (size_t i = 0; i < m.indices.size(); i += 3) {
        const Color c = m.vertices[m.indices[i]].color;
        out[{c.r, c.g, c.b}] += 1.0f / static_cast<float>(m.TriangleCount());
    }
    return out;
}

const Mesh& ModelMesh(GameObject& root) {
    auto* r = root.GetComponentInChildren<MeshRenderer>();
    EXPECT_NE(r, nullptr);
    return *r->mesh;
}
} // namespace

TEST_F(BallModelsTest, BothLooksAreTwoToneSpheresOfRadiusOneWithDifferentPatterns) {
    SceneManager::CreateScene("Test");
    std::vector<const Mesh*> meshes;
    for (const char* id : {"ball01", "ball02"}) {
        SCOPED_TRACE(id);
        GameObject* look = BallModels::Template(id)->Instantiate();
        const Mesh& m = ModelMesh(*look);
        const Vector3 size = m.BoundsMax() - m.BoundsMin();
        EXPECT_NEAR(size.x, 2.0f * GamePhysics::BallRadius, 0.01f);
        EXPECT_NEAR(size.y, 2.0f * GamePhysics::BallRadius, 0.01f);
        EXPECT_NEAR(size.z, 2.0f * GamePhysics::BallRadius, 0.01f);
        const auto tones = Tones(m);
        ASSERT_GE(tones.size(), 2u);
        int large = 0;
        // Small accents are allowed, but two colours must each pass a fifth: shares of 0.6, 0.35
        // and 0.05 give large = 2.
        for (const auto& [c, share] : tones)
            large += share > 0.2f;
        EXPECT_GE(large, 2) << "two tones, each big enough to see the ball turn";
        meshes.push_back(&m);
    }
    // The tallies hold colours and shares but no positions, so the looks have to differ in palette
    // or proportion.
    EXPECT_NE(Tones(*meshes[0]), Tones(*meshes[1]));
    // An unknown id gives null and not a default look.
    EXPECT_EQ(BallModels::Template("ball03"), nullptr);
}

TEST_F(BallModelsTest, TheBuiltInLookIsAChildSoTheBallObjectItselfDrawsNothing) {
    SceneManager::CreateScene("Test");
    GameObject* ball = GameObject::Create("Ball");
    GameObject* model = BallModels::BuildBuiltIn(ball->transform());
    EXPECT_EQ(model->transform().Parent(), &ball->transform());
    EXPECT_EQ(ball->GetComponent<MeshRenderer>(), nullptr);
    EXPECT_NE(model->GetComponent<MeshRenderer>(), nullptr);
}
