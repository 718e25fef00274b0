/*
 * Keeps a random device id in a small JSON file whose name carries a profile name. The
 * process-wide choice feeds the default constructor, and a store then holds on to its own profile,
 * so a later SetProfile does not move it. Create asks Read whether a usable id exists, then writes
 * a temporary file and renames it into place, so a half-written id never stands under the final
 * name.
 */
#include "Engine/Online/DeviceIdStore.h"

#include "Engine/Core/Application.h"
#include "Engine/Core/Log.h"
#include "Engine/Online/LobbyProtocol.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {
std::string chosenProfile;
} // namespace

bool DeviceIdStore::IsProfileName(const std::string& name) {
    if (name.empty() || name.size() > 32) return false;
    // The name becomes part of a file name, so path separators and dots are refused along with
    // everything else outside these ranges.
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

std::string DeviceIdStore::Profile() {
    if (!chosenProfile.empty()) return chosenProfile;
    if (const char* env = std::getenv("VORBUND_PROFILE"); env && *env) {
        if (IsProfileName(env)) return env;
        static bool warned = false;
        if (!warned) Log::Warning("NET online: VORBUND_PROFILE is not a profile name, using \"default\"");
        warned = true;
    }
    return "default";
}

bool DeviceIdStore::SetProfile(const std::string& name) {
    if (!name.empty() && !IsProfileName(name)) {
        Log::Warning("NET online: a profile name is 1 to 32 letters, digits, _ or -; keeping the default");
        return false;
    }
    chosenProfile = name;
    return true;
}

// No check is needed here: Profile returns only names that passed IsProfileName, or "default".
DeviceIdStore::DeviceIdStore() : profile(Profile()) {}

DeviceIdStore::DeviceIdStore(std::string profileName) : profile(std::move(profileName)) {
    if (!IsProfileName(profile)) profile = "default";
}

fs::path DeviceIdStore::FilePath() const {
    return Application::PersistentDataPath() / "online" / ("device-" + profile + ".json");
}

std::optional<std::string> DeviceIdStore::Read() const {
    std::ifstream in(FilePath(), std::ios::binary);
    if (!in) return std::nullopt;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // With exceptions off, bad JSON gives a discarded value, which is_object turns down.
    const auto j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_object() || !j.contains("deviceId") || !j["deviceId"].is_string()) return std::nullopt;
    std::string id = j["deviceId"].get<std::string>();
    if (!LobbyProtocol::IsHexId(id)) return std::nullopt;
    return id;
}

OnlineResult DeviceIdStore::Create(const std::string& deviceModel) {
    // A file that Read refuses counts as no id and is replaced below.
    if (Read()) return OnlineResult::DuplicateNotAllowed;
    const fs::path path = FilePath();
    std::error_code ec;
    // An error here is not looked at; it shows when the temporary file cannot be opened.
    fs::create_directories(path.parent_path(), ec);
    const fs::path temp = path.string() + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return OnlineResult::StorageFailure;
        // Owner-only before the id goes in.
        fs::permissions(temp, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, ec);
        nlohmann::json j = {{"deviceId", LobbyProtocol::NewHexId()}, {"model", deviceModel}};
        out << j.dump() << '\n';
        // Flushing brings a write error into the stream state before the rename, and the end of
        // the block closes the file first.
        out.flush();
        if (!out) {
            fs::remove(temp, ec);
            return OnlineResult::StorageFailure;
        }
    }
    fs::rename(temp, path, ec);
    if (ec) {
        fs::remove(temp, ec);
        return OnlineResult::StorageFailure;
    }
    return OnlineResult::Success;
}

OnlineResult DeviceIdStore::Delete() {
    std::error_code ec;
    return fs::remove(FilePath(), ec) ? OnlineResult::Success : OnlineResult::NotFound;
}
