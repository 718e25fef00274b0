#pragma once
#include "Engine/Render/Color.h"
#include "Engine/Render/RenderDevice.h"

#include <string>
#include <vector>

class Texture;

/// A rectangle in screen pixels: x from the left edge, y from the top edge.
struct ScreenRect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

/// Immediate-mode text for debug overlays. Strings queued during a frame draw over that frame's rendered
/// scene and are then forgotten. A string starts at its rect's top-left corner, stays on one line and is
/// cut at the rect's edges. The glyphs come from DejaVu Sans, regular and bold, baked into one texture
/// atlas the first time a font and size draw. Headless runs queue the strings and draw nothing.
class DebugText {
public:
    static constexpr const char* DefaultRegularFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    static constexpr const char* DefaultBoldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    static constexpr int MinFontSize = 4;
    static constexpr int MaxFontSize = 128;

    struct Item {
        ScreenRect rect;
        std::string text;
        /// Pixels per em.
        int fontSize = 16;
        bool bold = false;
        Color color = Color::White();
    };

    /// Queues text (UTF-8) for this frame; fontSize in pixels per em, kept within MinFontSize..MaxFontSize.
    static void Draw(ScreenRect rect, std::string text, int fontSize, bool bold = false,
                     Color color = Color::White());
    /// The strings queued in this frame (those of earlier frames are dropped).
    static const std::vector<Item>& Queued();
    static void ClearQueue();

    /// The triangles of the queued strings in screen pixels, and the atlas they sample; nullptr when there
    /// is nothing to draw. Loads and bakes fonts as needed: a font file that cannot be read logs one
    /// warning, and its strings draw nothing.
    static const Texture* Build(std::vector<ScreenVertex>& out);
    /// Uses other font files from now on; forgets the atlas and which files were missing.
    static void SetFontFiles(std::string regular, std::string bold);
};
