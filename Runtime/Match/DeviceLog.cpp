#include "Runtime/Match/DeviceLog.h"

#include "Engine/Core/Application.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <vector>

namespace fs = std::filesystem;

namespace {
std::mutex gate;
std::FILE* w = nullptr;
/// bytes in the open file
std::uintmax_t written = 0;
std::string pathNow;
int hookHandle = 0;
/// Lines logged before the file opened, stamped when they came, and how many did not fit.
bool holding = false;
std::vector<std::string> held;
size_t droppedWhileHeld = 0;
/// Set while this thread is inside the handler: anything that logs from in there must not come back
/// in and wait for the lock it already holds.
thread_local bool inHandler = false;

constexpr const char* Categories[] = {"NET", "MATCH", "PERF", "LAUNCH", "FLOW"};

/// Local time as HH:mm:ss.fff.
std::string Stamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    return fmt::format("{:02}:{:02}:{:02}.{:03}", local.tm_hour, local.tm_min, local.tm_sec, ms);
}

/// One line of text, escaped and cut to MaxLine with a marker that says how much was left out: a
/// huge message must not fill the file (or memory) on its own.
std::string Clean(std::string_view text) {
    size_t used = 0;
    std::string out = Log::Escape(text, DeviceLog::MaxLine, used);
    if (used < text.size()) out += fmt::format(" [cut: {} more bytes]", text.size() - used);
    return out;
}

/// The stack trace under its exception line, each line indented.
std::string TraceLines(std::string_view trace) {
    std::string out;
    while (!trace.empty()) {
        const auto end = trace.find('\n');
        const std::string_view line = trace.substr(0, end);
        if (!line.empty()) out += "    " + Clean(line) + "\n";
        if (end == std::string_view::npos) break;
        trace.remove_prefix(end + 1);
    }
    return out;
}

/// Under the gate. A failed write is ignored: the log must never take the game down.
void WriteLocked(const std::string& text) {
    if (!w || written > DeviceLog::Cap) return;
    written += std::fwrite(text.data(), 1, text.size(), w);
    std::fflush(w);
}

void Handler(LogLevel level, std::string_view message, std::string_view stackTrace) {
    if (inHandler || Log::OnRealtimeThread() || !DeviceLog::Keeps(level, message)) return;
    inHandler = true;
    try {
        std::string text = fmt::format("{} {}\n", Stamp(), Clean(message));
        if (level == LogLevel::Exception) text += TraceLines(stackTrace);
        std::lock_guard lock(gate);
        if (w)
            WriteLocked(text);
        else if (holding && held.size() < DeviceLog::MaxHeld)
            held.push_back(std::move(text));
        else if (holding)
            ++droppedWhileHeld;
    } catch (...) {
    }
    inHandler = false;
}

void StartListening() {
    if (!hookHandle) hookHandle = Log::AddHook(&Handler);
}

void StopListening() {
    if (hookHandle) Log::RemoveHook(hookHandle);
    hookHandle = 0;
    std::lock_guard lock(gate);
    holding = false;
    held.clear();
    droppedWhileHeld = 0;
}

/// What sits at path when it is not a regular file ("" when it is one or nothing is there).
std::string NotAFile(const fs::path& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return {};
    if (S_ISLNK(st.st_mode)) return "a symbolic link";
    if (S_ISFIFO(st.st_mode)) return "a named pipe";
    if (S_ISDIR(st.st_mode)) return "a folder";
    return "a special file";
}

/// Opens path for writing without following a link and without waiting on a pipe; nullptr (errno set)
/// when that fails or what opened is not a regular file. fresh: the file must be new.
std::FILE* OpenRegular(const fs::path& path, bool fresh) {
    const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (fresh ? O_EXCL : O_APPEND);
    const int fd = open(path.c_str(), flags, 0644);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        errno = EINVAL;
        return nullptr;
    }
    std::FILE* f = fdopen(fd, fresh ? "w" : "a");
    if (!f) close(fd);
    return f;
}
} // namespace

bool DeviceLog::Keeps(LogLevel level, std::string_view message) {
    if (level != LogLevel::Info) return true;
    for (const char* c : Categories)
        if (message.starts_with(c)) return true;
    return false;
}

void DeviceLog::Listen() {
    {
        std::lock_guard lock(gate);
        if (w) return;
        holding = true;
    }
    StartListening();
}

void DeviceLog::Boot() {
    {
        std::lock_guard lock(gate);
        if (w) return;
    }
    const fs::path dir = Application::PersistentDataPath();
    const fs::path path = dir / FileName;
    std::error_code ec;
    fs::create_directories(dir, ec);
    // Something other than a file in its place: a pipe would hang the start, a link would have us
    // overwrite whatever it points at.
    if (const std::string what = NotAFile(path); !what.empty()) {
        Log::Warningf("LOG file failed: {} is {}, not a regular file; no log file this run", path.string(),
                      what);
        StopListening();
        return;
    }
    // The previous run's file moves aside whole, by rename. When it cannot, this run's lines follow
    // it in the same file rather than erase it.
    std::string keepFailure;
    bool fresh = true;
    if (fs::exists(path, ec)) {
        fs::rename(path, dir / PreviousFileName, ec);
        if (ec) {
            fresh = false;
            keepFailure =
                fmt::format("LOG could not keep the previous log as {} ({}): this run's lines follow it",
                            PreviousFileName, ec.message());
        }
    }
    std::FILE* f = OpenRegular(path, fresh);
    if (!f) {
        Log::Warningf("LOG file failed: cannot open {}: {}", path.string(), std::strerror(errno));
        StopListening();
        return;
    }
    struct stat st {};
    const std::uintmax_t before = fstat(fileno(f), &st) == 0 ? static_cast<std::uintmax_t>(st.st_size) : 0;
    const std::string header =
        fmt::format("{} LOG start  {}  {}  {}\n", Stamp(), Clean(Application::DeviceModel()),
                    Clean(Application::graphicsDeviceName), Clean(Application::version));
    const bool ok = std::fwrite(header.data(), 1, header.size(), f) == header.size() && std::fflush(f) == 0;
    if (!ok) {
        const int err = errno;
        std::fclose(f);
        Log::Warningf("LOG file failed: cannot write {}: {}", path.string(), std::strerror(err));
        StopListening();
        return;
    }
    {
        std::lock_guard lock(gate);
        w = f;
        written = before + header.size();
        pathNow = path.string();
        for (const std::string& line : held)
            WriteLocked(line);
        if (droppedWhileHeld > 0)
            WriteLocked(fmt::format("{} LOG {} more lines came before the file opened and were not kept\n",
                                    Stamp(), droppedWhileHeld));
        holding = false;
        held.clear();
        droppedWhileHeld = 0;
    }
    StartListening();
    if (!keepFailure.empty()) Log::Warning(keepFailure);
}

std::string DeviceLog::PathNow() {
    std::lock_guard lock(gate);
    return pathNow;
}

void DeviceLog::Close() {
    StopListening();
    std::lock_guard lock(gate);
    if (w) std::fclose(w);
    w = nullptr;
    written = 0;
    pathNow.clear();
}
