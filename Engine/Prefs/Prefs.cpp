#include "Engine/Prefs/Prefs.h"

#include "Engine/Core/Application.h"
#include "Engine/Core/Log.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>

namespace fs = std::filesystem;

namespace {
std::mutex gate;
std::map<std::string, std::string> values;
/// The file the values came from; empty while nothing is loaded.
fs::path loadedFrom;
bool dirty = false;

/// Why the file cannot be used, or nothing when it can.
std::optional<std::string> ReadFile(const fs::path& path, std::map<std::string, std::string>& out) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::string("not a file");
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::string("cannot be opened");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::string("cannot be read");
    if (text.empty()) return std::string("empty");
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded()) return std::string("not valid JSON");
    if (!json.is_object()) return std::string("not a JSON object");
    for (const auto& [key, value] : json.items()) {
        if (!value.is_string()) return fmt::format("the value of '{}' is not a string", key);
        out[key] = value.get<std::string>();
    }
    return std::nullopt;
}

/// A free name beside path for a file that is kept aside: prefs.bad.json, prefs.bad-2.json, ...
fs::path AsideName(const fs::path& path) {
    const fs::path dir = path.parent_path();
    const std::string stem = path.stem().string();
    std::error_code ec;
    for (int i = 1;; ++i) {
        fs::path candidate = dir / (stem + (i == 1 ? ".bad" : fmt::format(".bad-{}", i)) + ".json");
        if (!fs::exists(candidate, ec)) return candidate;
    }
}

/// Loads the current data folder's file unless it is loaded already. Returns a warning to log once
/// the lock is released (a log hook may want the store too).
std::string EnsureLoaded() {
    const fs::path path = Prefs::FilePath();
    if (loadedFrom == path) return {};
    values.clear();
    dirty = false;
    loadedFrom = path;
    std::error_code ec;
    if (!fs::exists(path, ec)) return {};
    std::map<std::string, std::string> read;
    const auto fault = ReadFile(path, read);
    if (!fault) {
        values = std::move(read);
        return {};
    }
    const fs::path aside = AsideName(path);
    fs::rename(path, aside, ec);
    if (ec)
        return fmt::format(
            "PREFS {} is unusable ({}) and could not be kept aside ({}); starting from defaults",
            path.string(), *fault, ec.message());
    return fmt::format("PREFS {} is unusable ({}); kept it as {} and started from defaults", path.string(),
                       *fault, aside.filename().string());
}

/// Writes text to path through a temporary file in the same folder; the message of the first
/// failure, or "" on success.
std::string WriteAtomically(const fs::path& path, const std::string& text) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (ec) return fmt::format("cannot create {}: {}", path.parent_path().string(), ec.message());
    const fs::path temp = path.parent_path() / fmt::format("{}.{}.tmp", path.filename().string(), getpid());
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return fmt::format("cannot open {}: {}", temp.string(), std::strerror(errno));
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    ok = std::fflush(f) == 0 && ok;
    ok = fsync(fileno(f)) == 0 && ok;
    const int err = errno;
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
        fs::remove(temp, ec);
        return fmt::format("cannot write {}: {}", temp.string(), std::strerror(err));
    }
    fs::rename(temp, path, ec);
    if (ec) {
        const std::string why = ec.message();
        fs::remove(temp, ec);
        return fmt::format("cannot replace {}: {}", path.string(), why);
    }
    // Make the rename itself durable.
    if (const int dir = open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY); dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return {};
}

void LogIfAny(const std::string& warning) {
    if (!warning.empty()) Log::Warning(warning);
}
} // namespace

fs::path Prefs::FilePath() {
    return Application::PersistentDataPath() / FileName;
}

std::string Prefs::GetString(const std::string& key, const std::string& fallback) {
    std::string warning, out = fallback;
    {
        std::lock_guard lock(gate);
        warning = EnsureLoaded();
        if (auto it = values.find(key); it != values.end()) out = it->second;
    }
    LogIfAny(warning);
    return out;
}

void Prefs::SetString(const std::string& key, const std::string& value) {
    std::string warning;
    {
        std::lock_guard lock(gate);
        warning = EnsureLoaded();
        auto [it, added] = values.try_emplace(key, value);
        if (added || it->second != value) {
            it->second = value;
            dirty = true;
        }
    }
    LogIfAny(warning);
}

bool Prefs::HasKey(const std::string& key) {
    std::string warning;
    bool has;
    {
        std::lock_guard lock(gate);
        warning = EnsureLoaded();
        has = values.count(key) > 0;
    }
    LogIfAny(warning);
    return has;
}

void Prefs::DeleteKey(const std::string& key) {
    std::string warning;
    {
        std::lock_guard lock(gate);
        warning = EnsureLoaded();
        dirty = values.erase(key) > 0 || dirty;
    }
    LogIfAny(warning);
}

bool Prefs::Save() {
    std::string warning, failure;
    {
        std::lock_guard lock(gate);
        warning = EnsureLoaded();
        if (dirty) {
            nlohmann::ordered_json json = nlohmann::ordered_json::object();
            for (const auto& [key, value] : values)
                json[key] = value;
            failure = WriteAtomically(
                loadedFrom, json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
            if (failure.empty()) dirty = false;
        }
    }
    LogIfAny(warning);
    if (failure.empty()) return true;
    Log::Warningf("PREFS store not saved: {}", failure);
    return false;
}

void Prefs::Reload() {
    std::lock_guard lock(gate);
    values.clear();
    loadedFrom.clear();
    dirty = false;
}
