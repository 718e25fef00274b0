#pragma once
#include "Engine/Core/Vector2.h"
#include "Engine/UI/Sprite.h"

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

/// The game's sprite skin: a list of named sprites, loaded once per run from the built-in resource
/// "UiSkin" and looked up by name. A name the skin lacks is logged once per run ("UISKIN missing ...");
/// without a skin every look-up finds nothing, silently, and the screens fall back to placeholders.
class UiSkin {
public:
    static constexpr const char* ResourceName = "UiSkin";
    /// Skin art is drawn at this many pixels per canvas unit.
    static constexpr float SpriteScale = 1.5f;

    /// In order; of two sprites with one name the later wins.
    std::vector<std::shared_ptr<const Sprite>> sprites;

    /// The skin of this run, loaded on the first read; nullptr when the build has none.
    static UiSkin* Instance();
    /// The sprite of exactly that name, or nullptr (logging the first miss of each name).
    static std::shared_ptr<const Sprite> Get(std::string_view name);
    /// Pixel size over SpriteScale, in canvas units; (0, 0) for none.
    static Vector2 SizeOf(const Sprite* s);
    static const std::set<std::string, std::less<>>& Missing();
    /// Before the first scene of a run: forget the loaded skin and the names reported.
    static void ResetStatics();

private:
    std::unordered_map<std::string, std::shared_ptr<const Sprite>> byName;
    bool indexed = false;
};
