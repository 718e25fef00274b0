/*
 * Checks how a crowd of standing figures is cut into instanced batches, thinned in lite mode and
 * animated by a small hop. The first tests give a bare CrowdRenderer hand-made groups, build its
 * batches through a frame or Build(), call Draw with a chosen time, and compare the batch matrices
 * with what lands in the Graphics queue. That queue is shared state, so draws are counted only
 * after it has been cleared. The last test applies the same counting to the real arena scene and
 * also checks where its seats lie.
 */
#include "Runtime/Presentation/CrowdRenderer.h"

#include "Content/ArenaScene.h"
#include "Content/ArenaStands.h"
#include "Content/ContentRegistry.h"
#include "Engine/Core/GameObject.h"
#include "Engine/Render/Graphics.h"
#include "Engine/Render/MeshBuilder.h"
#include "Runtime/Match/ArenaBounds.h"
#include "Runtime/Match/PerfMode.h"
#include "Tests/TestSupport.h"

#include <cmath>
#include <set>

namespace {
class CrowdRendererTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Log::SetConsole(false);
        SceneManager::CreateScene("Test");
        crowd = GameObject::Create("Crowd")->AddComponent<CrowdRenderer>();
    }
    void TearDown() override {
        // The queue is static and would otherwise carry this test's draws into the next one.
        Graphics::ClearQueue();
        Log::SetConsole(true);
        EngineTest::TearDown();
    }
    /// A group of n figures in a line, each at its own resting height.
    static CrowdRenderer::Group Line(int n, bool drawable = true) {
        CrowdRenderer::Group g;
        if (drawable) {
            g.mesh = Primitives::Box();
            g.material = Material::Lit(Color::White());
        }
        // Heights cycle through five values, 2.00 to 2.04, so a figure compared with the wrong
        // neighbour usually shows up as a different height. With n = 0 the group keeps its mesh
        // and material but has no positions.
        for (int i = 0; i < n; ++i)
            g.positions.push_back({static_cast<float>(i) * 0.5f, 2.0f + 0.01f * static_cast<float>(i % 5), 60});
        return g;
    }
    static std::vector<size_t> DrawnCounts() {
        std::vector<size_t> out;
        for (const InstancedDraw& d : Graphics::Queued())
            out.push_back(d.transforms.size());
        return out;
    }
    // Row 1, column 3 of a transform is its vertical translation, which is the part the hop
    // changes.
    static std::vector<float> Heights(const std::vector<Matrix4x4>& batch) {
        std::vector<float> out;
        for (const Matrix4x4& m : batch)
            out.push_back(m(1, 3));
        return out;
    }
    CrowdRenderer* crowd = nullptr;
};
} // namespace

TEST_F(CrowdRendererTest, PositionsAreCutIntoBatchesOfAtMost1023AndLiteDrawsEveryThird) {
    crowd->groups = {Line(2500), Line(0), Line(10, false), Line(1023)};
    // Without a hop the matrices stay pure translations, so they can be compared exactly below.
    crowd->bobAmount = 0.0f;
    Frames(1);
    ASSERT_EQ(crowd->BatchCount(), 5) << "2500 in three, none for no positions, one and one";
    EXPECT_EQ(crowd->Batch(0).size(), 1023u);
    EXPECT_EQ(crowd->Batch(1).size(), 1023u);
    EXPECT_EQ(crowd->Batch(2).size(), 454u);
    // Batch numbers and group numbers drift apart: the empty group 1 gets no batch, while group 2,
    // which has no mesh, still gets one and is left out only when drawing.
    EXPECT_EQ(crowd->BatchGroup(3), 2);
    EXPECT_EQ(crowd->BatchGroup(4), 3);
    // Batch 0 holds positions 0 to 1022, so batch 1 starts at 1023.
    EXPECT_EQ(crowd->Batch(1)[0], Matrix4x4::Translate(crowd->groups[0].positions[1023]));
    EXPECT_TRUE(crowd->groups[0].material->enableInstancing);

    // Lite counts round up per batch: 1023 / 3 = 341, and 454 / 3 = 151.3 gives 152. The third
    // case returns to full drawing to show that lite mode leaves the full batches intact.
    struct Case {
        bool lite;
        std::vector<size_t> drawn;
    } cases[] = {{false, {1023, 1023, 454, 1023}}, {true, {341, 341, 152, 341}}, {false, {1023, 1023, 454, 1023}}};
    for (const Case& c : cases) {
        Graphics::ClearQueue();
        crowd->Draw(1.0f, c.lite);
        EXPECT_EQ(DrawnCounts(), c.drawn) << "one instanced draw per batch; the group without a mesh is skipped";
    }
    EXPECT_EQ(crowd->LiteBatch(0)[1], crowd->Batch(0)[3]);
}

TEST_F(CrowdRendererTest, TheHopMovesEverySeventhFigureOfOneThirdOfTheBatchesAtATime) {
    // Seven full batches put several in each phase: 0, 3 and 6 in phase 0, 1 and 4 in phase 1, 2
    // and 5 in phase 2.
    crowd->groups = {Line(7 * 1023)};
    crowd->Build();
    ASSERT_EQ(crowd->BatchCount(), 7);
    std::vector<std::vector<float>> rest;
    for (int b = 0; b < 7; ++b)
        rest.push_back(Heights(crowd->Batch(b)));
    // The phase advances every half second and wraps after three, so 1.75 s is back at phase 0.
    struct Case {
        float t;
        int phase;
    } cases[] = {{0.25f, 0}, {0.75f, 1}, {1.25f, 2}, {1.75f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(CrowdRenderer::HopPhase(c.t), c.phase);
        // Batches outside the current phase keep the height of their last hop, not their resting
        // height, so they are compared with a snapshot taken just before the draw.
        std::vector<std::vector<float>> before;
        for (int b = 0; b < 7; ++b)
            before.push_back(Heights(crowd->Batch(b)));
        crowd->Draw(c.t, false);
        for (int b = 0; b < 7; ++b) {
            const std::vector<float> now = Heights(crowd->Batch(b));
            for (size_t i = 0; i < now.size(); ++i) {
                const bool hops = b % 3 == c.phase && i % 7 == 0;
                if (!hops) {
                    ASSERT_EQ(now[i], before[b][i]) << "batch " << b << " figure " << i;
                    continue;
                }
                // The expected height starts from rest, not from the previous frame, so lifts must
                // not add up over repeated draws. Figure 0 at 0.25 s gets sin(2.25) * 0.04, about
                // 0.031.
                const float lift = std::max(0.0f, std::sin(9.0f * c.t + static_cast<float>(i))) * 0.04f;
                ASSERT_FLOAT_EQ(now[i], rest[b][i] + lift) << "batch " << b << " figure " << i;
                ASSERT_GE(now[i], rest[b][i]);
            }
        }
    }
    // Figures whose sine is negative stand at rest: at t = 0.25 figure 0 of batch 0 is up, figure 14
    // is down (sin(2.25 + 14) < 0).
    crowd->Draw(0.25f, false);
    EXPECT_GT(Heights(crowd->Batch(0))[0], rest[0][0]);
    EXPECT_EQ(Heights(crowd->Batch(0))[14], rest[0][14]);
}

TEST_F(CrowdRendererTest, LiteDrawsFollowTheHop) {
    crowd->groups = {Line(1023)};
    crowd->Build();
    // Batch 0 hops at 0.25 s (figure 0 up) and again at 1.75 s (figure 0 back at rest): the lite copy,
    // made at the first frame, must move with it.
    crowd->Draw(0.25f, true);
    const float up = Heights(crowd->LiteBatch(0))[0];
    crowd->Draw(1.75f, true);
    EXPECT_LT(Heights(crowd->LiteBatch(0))[0], up);
    EXPECT_EQ(crowd->LiteBatch(0)[0], crowd->Batch(0)[0]);
    // Lite entry k is full entry 3k, so entry 3 is figure 9.
    EXPECT_EQ(crowd->LiteBatch(0)[3], crowd->Batch(0)[9]);
}

TEST_F(CrowdRendererTest, WithoutAHopNothingEverMoves) {
    crowd->groups = {Line(3000)};
    crowd->bobAmount = 0.0f;
    crowd->Build();
    std::vector<std::vector<float>> rest;
    for (int b = 0; b < crowd->BatchCount(); ++b)
        rest.push_back(Heights(crowd->Batch(b)));
    // Three seconds cover the 1.5 s cycle of phases twice, so each batch has had its turn to hop.
    for (float t = 0.0f; t < 3.0f; t += 0.1f)
        crowd->Draw(t, false);
    for (int b = 0; b < crowd->BatchCount(); ++b)
        EXPECT_EQ(Heights(crowd->Batch(b)), rest[b]);
}

TEST_F(CrowdRendererTest, TheArenaStandsAreFullOfFansOutsideTheArenaDrawnInAHandfulOfBatches) {
    ContentRegistry::Register();
    ASSERT_NE(SceneManager::LoadScene(ArenaScene::Name), nullptr);
    GameObject* root = GameObject::Find("CROWD");
    ASSERT_NE(root, nullptr);
    CrowdRenderer* arena = root->GetComponentInChildren<CrowdRenderer>();
    ASSERT_NE(arena, nullptr);
    ASSERT_EQ(arena->groups.size(), 3u);
    size_t total = 0;
    for (const CrowdRenderer::Group& g : arena->groups) {
        EXPECT_GT(g.positions.size(), 400u) << g.source;
        EXPECT_LE(g.mesh->TriangleCount(), 30) << "low-poly figures";
        total += g.positions.size();
        // The point tested is one metre above the figure's position.
        for (const Vector3& p : g.positions)
            ASSERT_GT(ArenaBounds::Outside(p + Vector3{0, 1, 0}), 10.0f) << "clear of the slabs behind the walls";
    }
    EXPECT_GT(total, 2000u);
    EXPECT_LT(total, 4000u);
    EXPECT_EQ(ArenaStands::Seats().size(), total);
    // Blue fans fill the Blue half, Orange fans the Orange half.
    for (const Vector3& p : arena->groups[0].positions)
        EXPECT_GT(p.z, -1.0f);
    for (const Vector3& p : arena->groups[1].positions)
        EXPECT_LT(p.z, 1.0f);

    Frames(1);
    PerfMode::Lite = false;
    Graphics::ClearQueue();
    arena->Draw(1.0f, false);
    size_t drawn = 0;
    for (size_t n : DrawnCounts())
        drawn += n;
    EXPECT_EQ(drawn, total);
    EXPECT_LE(Graphics::Queued().size(), 6u);
    Graphics::ClearQueue();
    arena->Draw(1.0f, true);
    size_t liteDrawn = 0;
    for (size_t n : DrawnCounts())
        liteDrawn += n;
    // Each batch rounds its third up by at most 2/3 of a figure. With no more than six batches the
    // excess is at most 4, inside the tolerance of 5.
    EXPECT_NEAR(static_cast<double>(liteDrawn), total / 3.0, 5.0);
}
