/*
 * Exercises on-screen debug text without a window: how queued strings are clamped and forgotten,
 * where their glyph vertices land, and what happens with odd bytes or unreadable fonts. Draw
 * appends to one static queue, Build turns that queue into vertices, and Lay wraps both to measure
 * a single string. Since the queue and the font paths outlive a test, Lay clears the queue before
 * drawing and the fixture restores both afterwards.
 */
#include "Engine/Render/DebugText.h"
#include "Engine/Render/SceneRenderer.h"
#include "Engine/Render/Texture.h"
#include "Tests/TestSupport.h"

#include <algorithm>
#include <fstream>

namespace {
class DebugTextTest : public EngineTest {
protected:
    void TearDown() override {
        // The font paths are static, so without this the bad paths set by the font test would
        // carry over into later tests.
        DebugText::SetFontFiles(DebugText::DefaultRegularFont, DebugText::DefaultBoldFont);
        DebugText::ClearQueue();
        EngineTest::TearDown();
    }

    struct Extent {
        // The bounds start inverted so that the first vertex replaces all four. With no vertices
        // they stay inverted, so check the vertex count before trusting an edge.
        float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
        size_t vertices = 0;
    };
    /// Where the glyphs of one string land (built headless, no device needed).
    static Extent Lay(ScreenRect rect, const std::string& text, int size, bool bold) {
        DebugText::ClearQueue();
        DebugText::Draw(rect, text, size, bold);
        std::vector<ScreenVertex> v;
        Extent e;
        // A null result means there is nothing to draw with, and the caller sees zero vertices.
        if (!DebugText::Build(v)) return e;
        e.vertices = v.size();
        for (const ScreenVertex& p : v) {
            e.left = std::min(e.left, p.position.x);
            e.right = std::max(e.right, p.position.x);
            e.top = std::min(e.top, p.position.y);
            e.bottom = std::max(e.bottom, p.position.y);
            // Checked here so that each layout test also proves its glyphs sample inside the
            // atlas.
            EXPECT_TRUE(p.uv.x >= 0 && p.uv.x <= 1 && p.uv.y >= 0 && p.uv.y <= 1);
        }
        return e;
    }
};
} // namespace

TEST_F(DebugTextTest, QueuedTextKeepsItsRectsAndLastsOneFrame) {
    DebugText::Draw({20, 14, 900, 40}, "BLUE 0  -  0 ORANGE", 22, true);
    DebugText::Draw({20, 50, 900, 24}, "ball", 16);
    DebugText::Draw({0, 0, 10, 10}, "", 16);
    DebugText::Draw({0, 0, 10, 10}, "tiny", 0);
    DebugText::Draw({0, 0, 10, 10}, "huge", 1000);
    const auto& q = DebugText::Queued();
    // Five calls leave four entries, so index 2 is "tiny" and index 3 is "huge", whose sizes 0 and
    // 1000 are clamped.
    ASSERT_EQ(q.size(), 4u) << "an empty string is not queued";
    EXPECT_EQ(q[0].text, "BLUE 0  -  0 ORANGE");
    EXPECT_EQ(q[0].rect.x, 20.0f);
    EXPECT_EQ(q[0].rect.y, 14.0f);
    EXPECT_EQ(q[0].rect.width, 900.0f);
    EXPECT_EQ(q[0].rect.height, 40.0f);
    EXPECT_EQ(q[0].fontSize, 22);
    EXPECT_TRUE(q[0].bold);
    EXPECT_EQ(q[1].text, "ball");
    EXPECT_FALSE(q[1].bold);
    EXPECT_EQ(q[2].fontSize, DebugText::MinFontSize);
    EXPECT_EQ(q[3].fontSize, DebugText::MaxFontSize);

    Frames(1);
    EXPECT_TRUE(DebugText::Queued().empty()) << "a frame that renders nothing does not pile them up";

    DebugText::Draw({20, 50, 900, 24}, "ball", 16);
    // No frame runs between Draw and Render, so only the renderer can have emptied the queue.
    NullDevice device;
    SceneRenderer renderer(device);
    renderer.Render(nullptr, 320, 180);
    EXPECT_TRUE(DebugText::Queued().empty()) << "drawn once, then forgotten";
}

TEST_F(DebugTextTest, GlyphsStartAtTheRectsTopLeftAndAreCutAtItsEdges) {
    const Extent title = Lay({20, 14, 900, 40}, "BLUE 0  -  0 ORANGE", 22, true);
    ASSERT_GT(title.vertices, 0u);
    EXPECT_GE(title.left, 20.0f);
    EXPECT_LT(title.left, 24.0f) << "left-aligned";
    EXPECT_GE(title.top, 14.0f);
    EXPECT_LT(title.top, 22.0f) << "top-aligned";
    EXPECT_LE(title.bottom, 14.0f + 40.0f);
    EXPECT_LT(title.right, 20.0f + 900.0f);
    EXPECT_GT(title.right - title.left, 150.0f) << "19 characters at 22 px";

    const Extent regular = Lay({20, 14, 900, 40}, "BLUE 0  -  0 ORANGE", 22, false);
    EXPECT_LT(regular.right - regular.left, title.right - title.left) << "bold is wider";
    const Extent small = Lay({20, 14, 900, 40}, "BLUE 0  -  0 ORANGE", 16, false);
    EXPECT_LT(small.bottom - small.top, regular.bottom - regular.top) << "16 px is shorter than 22 px";

    // A line longer than its rect and a rect lower than the glyphs: both cut at the edges.
    const Extent cut = Lay({10, 100, 60, 12}, "wheels4/4groundBOOST", 16, false);
    ASSERT_GT(cut.vertices, 0u);
    // The rect spans x 10 to 70 and y 100 to 112. Exact equality holds only if overhanging glyphs
    // are trimmed at the edge, not dropped whole.
    EXPECT_EQ(cut.left, 10.0f);
    EXPECT_EQ(cut.right, 70.0f);
    EXPECT_GE(cut.top, 100.0f);
    EXPECT_EQ(cut.bottom, 112.0f);
}

TEST_F(DebugTextTest, OddCharactersDrawAsGlyphsAndNeverReadPastTheText) {
    // Latin-1 letters, a character outside the atlas, and broken UTF-8 at the end.
    for (const std::string text : {"\xC3\xA9t\xC3\xA9", "\xE2\x86\x92 x", "ab\xE2\x86", "\xFF\xFE"}) {
        const Extent e = Lay({0, 0, 400, 30}, text, 16, false);
        EXPECT_GT(e.vertices, 0u) << text;
    }
}

TEST_F(DebugTextTest, AFontThatCannotBeReadWarnsOnceAndItsTextDrawsNothing) {
    TempDataDir dir;
    const std::string garbage = (dir.path / "garbage.ttf").string();
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the font is read.
    std::ofstream(garbage) << "this is not a font file at all";
    for (const std::string& bad : {std::string("/nonexistent/DejaVuSans.ttf"), garbage}) {
        DebugText::SetFontFiles(bad, DebugText::DefaultBoldFont);
        DebugText::ClearQueue();
        LogCapture log;
        for (int frame = 0; frame < 3; ++frame) {
            DebugText::Draw({0, 0, 400, 30}, "regular", 16);
            std::vector<ScreenVertex> v;
            EXPECT_EQ(DebugText::Build(v), nullptr) << bad;
            EXPECT_TRUE(v.empty());
            Frames(1);
        }
        // Three failed frames give one warning, so the failure has to be remembered; the second
        // bad path must still warn afresh.
        EXPECT_EQ(log.Count(LogLevel::Warning), 1) << bad;
        EXPECT_GT(Lay({0, 0, 400, 30}, "bold", 16, true).vertices, 0u) << "the other font still draws";
    }
}
