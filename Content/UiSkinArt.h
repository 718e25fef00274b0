#pragma once
#include <memory>
#include <string>
#include <vector>

class UiSkin;

/// The game's sprite skin, drawn in code into atlas pages when first loaded: flat rounded panels and
/// buttons in a small palette (pressed looks darker), words set in the built-in font, simple vector icons,
/// digits in two styles, banners, and car and ball thumbnails in the looks' colours. Pictures whose pixel
/// size the screens use (button labels, touch controls) are drawn at UiSkin::SpriteScale pixels per canvas
/// unit; large pictures that only stretch over their rect (backgrounds, banners) at a lower density.
class UiSkinArt {
public:
    static constexpr int PageSize = 2048;

    static std::shared_ptr<UiSkin> Build();
    /// Every sprite name Build draws, in drawing order.
    static std::vector<std::string> Names();
};
