/*
 * Holds process-wide application state: where data is stored, the launch arguments and whether
 * quitting was announced. SetCommandLine parses the arguments once into a map that LaunchExtra
 * reads, so it must run before any lookup.
 */
#include "Engine/Core/Application.h"

#include "Engine/Core/Log.h"
#include "Engine/Core/Trim.h"

#include <cstdlib>
#include <fstream>
#include <map>

namespace {
std::filesystem::path overridePath;
std::vector<std::string> commandLine;
std::map<std::string, std::string> extras;
bool quitRaised = false;

std::filesystem::path FromEnv(const char* name) {
    const char* v = std::getenv(name);
    // A variable set to an empty string counts as unset, so the search moves on to the next place.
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

std::string Application::DeviceModel() {
    // Read once and kept; a file that cannot be read leaves the name empty and gives the fallback.
    static const std::string model = [] {
        std::ifstream in("/sys/devices/virtual/dmi/id/product_name");
        std::string name;
        std::getline(in, name);
        name = Trim(name);
        return name.empty() ? std::string("Linux PC") : name;
    }();
    return model;
}

void Application::SetCommandLine(std::vector<std::string> args) {
    commandLine = std::move(args);
    extras.clear();
    for (size_t i = 0; i < commandLine.size(); ++i) {
        if (commandLine[i] != "-extra") continue;
        if (i + 1 >= commandLine.size()) {
            Log::Warning("LAUNCH -extra needs key=value");
            break;
        }
        // Takes the next argument as the pair whatever it looks like, so it is not examined again
        // as an option.
        const std::string& pair = commandLine[++i];
        const auto eq = pair.find('=');
        if (eq == 0 || eq == std::string::npos) {
            Log::Warningf("LAUNCH -extra {} ignored: it needs key=value", pair);
            continue;
        }
        // Splits at the first '=': "a=b=c" stores "b=c" under "a", and "a=" stores an empty value.
        // A repeated key keeps the last value.
        extras[pair.substr(0, eq)] = pair.substr(eq + 1);
    }
}

const std::vector<std::string>& Application::CommandLine() {
    return commandLine;
}

std::optional<std::string> Application::LaunchExtra(const std::string& key) {
    auto it = extras.find(key);
    if (it == extras.end()) return std::nullopt;
    return it->second;
}

void Application::RaiseQuitting() {
    if (quitRaised) return;
    // Set before raising, so a handler that calls this again returns at once.
    quitRaised = true;
    Quitting.Raise();
}

void Application::Reset() {
    targetFrameRate = -1;
    isMobilePlatform = false;
    graphicsDeviceName = "null";
    screenNeverSleeps = false;
    // Lets RaiseQuitting raise the event again after a reset.
    quitRaised = false;
    quitRequested = false;
    commandLine.clear();
    extras.clear();
}
