#include "Engine/Render/QualitySettings.h"

namespace {
const std::vector<QualitySettings::Level> levels = {
    // The low level draws no shadow map: on phones the extra pass costs more than it shows.
    {"Mobile", {.renderScale = 0.8f, .msaaSamples = 2, .hdr = false, .shadowDistance = 0.0f}},
    {"PC", {.renderScale = 1.0f, .msaaSamples = 4, .hdr = true, .shadowDistance = 80.0f}},
};
/// Desktop builds start on the highest level; a phone picks "Mobile" through the game's settings.
constexpr int StartLevel = 1;
int current = StartLevel;
int switches = 0;
} // namespace

const std::vector<QualitySettings::Level>& QualitySettings::Levels() {
    return levels;
}

int QualitySettings::Count() {
    return static_cast<int>(levels.size());
}

int QualitySettings::Find(const std::string& name) {
    for (int i = 0; i < Count(); ++i)
        if (levels[i].name == name) return i;
    return -1;
}

int QualitySettings::Current() {
    return current;
}

void QualitySettings::SetLevel(int index) {
    if (index < 0 || index >= Count()) return;
    current = index;
    ++switches;
    if (RenderSettings* p = RenderSettings::Pipeline()) *p = levels[index].render;
}

int QualitySettings::Switches() {
    return switches;
}

void QualitySettings::Reset() {
    // The switch count keeps going: values saved before the reset must not look current after it.
    SetLevel(StartLevel);
    globalTextureMipmapLimit = 0;
}
