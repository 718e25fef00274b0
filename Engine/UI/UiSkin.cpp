/*
 * Loads the skin lazily and answers look-ups by name. Get goes through Instance, indexes the
 * sprites on its first use of a skin, then searches that index; names not found gather in a set
 * that limits the logging and is what Missing returns.
 */
#include "Engine/UI/UiSkin.h"

#include "Engine/Core/Log.h"
#include "Engine/Core/Resources.h"

namespace {
/// Made on first use, so that the skin's pages go at exit before the texture bookkeeping they report to.
std::shared_ptr<UiSkin>& Loaded() {
    static std::shared_ptr<UiSkin> skin;
    return skin;
}
bool tried = false;
std::set<std::string, std::less<>> missing;
} // namespace

UiSkin* UiSkin::Instance() {
    // Marks the attempt, not its success, so a build without a skin does not try to load again on
    // each call.
    if (!tried) {
        tried = true;
        Loaded() = Resources::Load<UiSkin>(ResourceName);
    }
    return Loaded().get();
}

std::shared_ptr<const Sprite> UiSkin::Get(std::string_view name) {
    UiSkin* skin = Instance();
    if (!skin) return nullptr;
    if (!skin->indexed) {
        skin->indexed = true;
        for (const auto& s : skin->sprites)
            if (s) skin->byName[s->name] = s;
    }
    if (auto it = skin->byName.find(std::string(name)); it != skin->byName.end()) return it->second;
    // The insertion reports true just for a new name.
    if (missing.emplace(name).second) Log::Infof("UISKIN missing {}", name);
    return nullptr;
}

Vector2 UiSkin::SizeOf(const Sprite* s) {
    return s ? s->Size() / SpriteScale : Vector2{};
}

const std::set<std::string, std::less<>>& UiSkin::Missing() {
    return missing;
}

void UiSkin::ResetStatics() {
    Loaded().reset();
    tried = false;
    missing.clear();
}
