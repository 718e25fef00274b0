#pragma once
#include <memory>
#include <string>
#include <vector>

/// One TrueType font file read into memory, with its metrics per em and glyph rasterising. A file that
/// is missing or not a font gives an unusable face (one warning), never a crash.
class FontFace {
public:
    explicit FontFace(std::string path);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    const std::string& Path() const { return path; }
    bool Usable() const { return info != nullptr; }
    /// Raw file bytes (for the packer); empty when unusable.
    const std::vector<unsigned char>& Data() const { return data; }

    /// Metrics in ems: ascent above the baseline, descent below it (negative), and the gap between lines.
    float AscentPerEm() const { return ascent; }
    float DescentPerEm() const { return descent; }
    float LineGapPerEm() const { return lineGap; }
    /// Horizontal advance of a code point, ems; the replacement glyph's advance for one the font lacks.
    float AdvancePerEm(char32_t c) const;

    /// Coverage of one glyph at pixelsPerEm, with its box relative to the pen on the baseline (x right,
    /// y down, pixels). False for an empty glyph (a space) or an unusable face.
    struct Bitmap {
        int width = 0, height = 0;
        int left = 0, top = 0;
        std::vector<unsigned char> coverage;
    };
    bool Rasterise(char32_t c, float pixelsPerEm, Bitmap& out) const;

    /// The next code point of UTF-8 text; a broken sequence gives U+FFFD and moves on by one byte.
    static char32_t NextCodePoint(const std::string& s, size_t& i);

private:
    struct Info;
    std::string path;
    std::vector<unsigned char> data;
    std::unique_ptr<Info> info;
    float ascent = 0.0f, descent = 0.0f, lineGap = 0.0f;
    float perEm = 0.0f;
};
