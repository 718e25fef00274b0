#include "Engine/Prefs/Prefs.h"

#include "Engine/Core/Application.h"
#include "Engine/Core/Log.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {
std::mutex gate;
std::map<std::string, std::string> values;
/// The file the values came from; empty while nothing is loaded.
fs::path loadedFrom;
bool dirty = false;
/// The file is there but could not be read: it stays as it is, so no save may replace it this run.
bool blocked = false;
bool blockedSaveWarned = false;

/// Lines to log once the lock is released (a log hook may want the store too).
using Notes = std::vector<std::pair<LogLevel, std::string>>;

struct ReadResult {
    enum class Fault {
        None,
        /// the bytes are not a store: they go aside and the store starts empty
        Content,
        /// the file could not be opened or read: it stays where it is
        Access,
    } fault = Fault::None;
    std::string why;
};

ReadResult Fail(ReadResult::Fault fault, std::string why) {
    return {fault, std::move(why)};
}

/// The file's bytes, read without waiting on a pipe and not far past MaxFileBytes.
ReadResult ReadBytes(const fs::path& path, std::string& text) {
    using F = ReadResult::Fault;
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return Fail(F::Access, fmt::format("cannot be opened: {}", std::strerror(errno)));
    struct stat st {};
    ReadResult result;
    if (fstat(fd, &st) != 0)
        result = Fail(F::Access, fmt::format("cannot be read: {}", std::strerror(errno)));
    else if (!S_ISREG(st.st_mode))
        result = Fail(F::Content, "not a file");
    else if (static_cast<uintmax_t>(st.st_size) > Prefs::MaxFileBytes)
        result = Fail(F::Content, fmt::format("{} bytes, more than a store can hold", st.st_size));
    else {
        // Read no further than one chunk past the bound: a file that grows meanwhile is still caught.
        char chunk[64 * 1024];
        while (text.size() <= Prefs::MaxFileBytes) {
            const ssize_t n = read(fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                result = Fail(F::Access, fmt::format("cannot be read: {}", std::strerror(errno)));
                break;
            }
            if (n == 0) break;
            text.append(chunk, static_cast<size_t>(n));
        }
        if (result.fault == F::None && text.size() > Prefs::MaxFileBytes)
            result = Fail(F::Content, "more bytes than a store can hold");
    }
    close(fd);
    return result;
}

ReadResult ReadFile(const fs::path& path, std::map<std::string, std::string>& out) {
    using F = ReadResult::Fault;
    std::string text;
    if (ReadResult r = ReadBytes(path, text); r.fault != F::None) return r;
    if (text.empty()) return Fail(F::Content, "empty");
    // The JSON reader takes a NUL for the end of its input and would ignore what follows it.
    if (const auto nul = text.find('\0'); nul != std::string::npos)
        return Fail(F::Content, fmt::format("a NUL byte at offset {}", nul));
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded()) return Fail(F::Content, "not valid JSON");
    if (!json.is_object()) return Fail(F::Content, "not a JSON object");
    for (const auto& [key, value] : json.items()) {
        if (!value.is_string())
            return Fail(F::Content, fmt::format("the value of '{}' is not a string", key));
        out[key] = value.get<std::string>();
    }
    return {};
}

/// A free name beside path for a file that is kept aside: prefs.bad.json, prefs.bad-2.json, ...
fs::path AsideName(const fs::path& path) {
    const fs::path dir = path.parent_path();
    const std::string stem = path.stem().string();
    std::error_code ec;
    for (int i = 1;; ++i) {
        fs::path candidate = dir / (stem + (i == 1 ? ".bad" : fmt::format(".bad-{}", i)) + ".json");
        if (!fs::exists(fs::symlink_status(candidate, ec))) return candidate;
    }
}

/// The temporary file name of this process's saves: prefs.json.<pid>.tmp.
fs::path TempName(const fs::path& path, long pid) {
    return path.parent_path() / fmt::format("{}.{}.tmp", path.filename().string(), pid);
}

/// The pid in a temporary file name of the store's saves (prefs.json.<pid>.tmp), or 0.
long TempPid(const std::string& name, const std::string& storeName) {
    const std::string prefix = storeName + ".", suffix = ".tmp";
    if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) || !name.ends_with(suffix))
        return 0;
    const char* first = name.data() + prefix.size();
    const char* last = name.data() + name.size() - suffix.size();
    long pid = 0;
    const auto [stop, err] = std::from_chars(first, last, pid);
    return err == std::errc() && stop == last && pid > 0 && pid <= std::numeric_limits<pid_t>::max() ? pid
                                                                                                     : 0;
}

/// Removes the temporary files that saves killed halfway left beside path. A running process's
/// file may be in the middle of its save and stays.
Notes RemoveStaleTemps(const fs::path& path) {
    int removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(path.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        const long pid = TempPid(it->path().filename().string(), path.filename().string());
        if (pid == 0) continue;
        // Our own saves run under the lock this load holds, so our own pid's file is stale too.
        if (pid != getpid() && (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)) continue;
        std::error_code rc;
        if (fs::is_directory(it->symlink_status(rc))) continue;
        if (fs::remove(it->path(), rc)) ++removed;
    }
    if (removed == 0) return {};
    return {{LogLevel::Info, fmt::format("PREFS removed {} temporary file{} left by interrupted saves",
                                         removed, removed == 1 ? "" : "s")}};
}

/// Loads the current data folder's file unless it is loaded already.
Notes EnsureLoaded() {
    const fs::path path = Prefs::FilePath();
    if (loadedFrom == path) return {};
    values.clear();
    dirty = false;
    blocked = false;
    blockedSaveWarned = false;
    loadedFrom = path;
    Notes notes = RemoveStaleTemps(path);
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(path, ec))) return notes;
    std::map<std::string, std::string> read;
    const ReadResult r = ReadFile(path, read);
    if (r.fault == ReadResult::Fault::None) {
        values = std::move(read);
        return notes;
    }
    if (r.fault == ReadResult::Fault::Access) {
        blocked = true;
        notes.emplace_back(
            LogLevel::Warning,
            fmt::format("PREFS {} {}: using the defaults for this run and leaving the file as it is",
                        path.string(), r.why));
        return notes;
    }
    const fs::path aside = AsideName(path);
    fs::rename(path, aside, ec);
    if (ec)
        notes.emplace_back(
            LogLevel::Warning,
            fmt::format("PREFS {} is unusable ({}) and could not be kept aside ({}); starting from defaults",
                        path.string(), r.why, ec.message()));
    else
        notes.emplace_back(LogLevel::Warning,
                           fmt::format("PREFS {} is unusable ({}); kept it as {} and started from defaults",
                                       path.string(), r.why, aside.filename().string()));
    return notes;
}

/// Writes text to path through a temporary file in the same folder; the message of the first
/// failure, or "" on success.
std::string WriteAtomically(const fs::path& path, const std::string& text) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (ec) return fmt::format("cannot create {}: {}", path.parent_path().string(), ec.message());
    const fs::path temp = TempName(path, getpid());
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

void LogIfAny(const Notes& notes) {
    for (const auto& [level, text] : notes)
        Log::Write(level, text);
}
} // namespace

fs::path Prefs::FilePath() {
    return Application::PersistentDataPath() / FileName;
}

std::string Prefs::GetString(const std::string& key, const std::string& fallback) {
    Notes notes;
    std::string out = fallback;
    {
        std::lock_guard lock(gate);
        notes = EnsureLoaded();
        if (auto it = values.find(key); it != values.end()) out = it->second;
    }
    LogIfAny(notes);
    return out;
}

void Prefs::SetString(const std::string& key, const std::string& value) {
    Notes notes;
    {
        std::lock_guard lock(gate);
        notes = EnsureLoaded();
        auto [it, added] = values.try_emplace(key, value);
        if (added || it->second != value) {
            it->second = value;
            dirty = true;
        }
    }
    LogIfAny(notes);
}

bool Prefs::HasKey(const std::string& key) {
    Notes notes;
    bool has;
    {
        std::lock_guard lock(gate);
        notes = EnsureLoaded();
        has = values.count(key) > 0;
    }
    LogIfAny(notes);
    return has;
}

void Prefs::DeleteKey(const std::string& key) {
    Notes notes;
    {
        std::lock_guard lock(gate);
        notes = EnsureLoaded();
        dirty = values.erase(key) > 0 || dirty;
    }
    LogIfAny(notes);
}

bool Prefs::Save() {
    Notes notes;
    bool saved = true;
    {
        std::lock_guard lock(gate);
        notes = EnsureLoaded();
        std::string failure;
        if (dirty && blocked) {
            saved = false;
            if (!blockedSaveWarned)
                failure = fmt::format("{} could not be read at start, so it stays as it is this run",
                                      loadedFrom.string());
            blockedSaveWarned = true;
        } else if (dirty) {
            nlohmann::ordered_json json = nlohmann::ordered_json::object();
            for (const auto& [key, value] : values)
                json[key] = value;
            failure = WriteAtomically(
                loadedFrom, json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
            saved = failure.empty();
            if (saved) dirty = false;
        }
        if (!failure.empty()) notes.emplace_back(LogLevel::Warning, "PREFS store not saved: " + failure);
    }
    LogIfAny(notes);
    return saved;
}

void Prefs::Reload() {
    std::lock_guard lock(gate);
    values.clear();
    loadedFrom.clear();
    dirty = false;
    blocked = false;
}
