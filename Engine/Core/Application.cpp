#include "Engine/Core/Application.h"

#include <cstdlib>

namespace {
std::filesystem::path overridePath;

std::filesystem::path FromEnv(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? std::filesystem::path(v) : std::filesystem::path();
}
} // namespace

std::filesystem::path Application::PersistentDataPath() {
    if (!overridePath.empty()) return overridePath;
    if (auto p = FromEnv("VORBUND_DATA_DIR"); !p.empty()) return p;
    // The XDG rules ignore a relative XDG_DATA_HOME.
    if (auto p = FromEnv("XDG_DATA_HOME"); p.is_absolute()) return p / "vorbund";
    if (auto p = FromEnv("HOME"); !p.empty()) return p / ".local" / "share" / "vorbund";
    return std::filesystem::current_path() / "vorbund-data";
}

void Application::SetPersistentDataPath(std::filesystem::path path) {
    overridePath = std::move(path);
}
