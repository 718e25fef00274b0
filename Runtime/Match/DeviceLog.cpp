#include "Runtime/Match/DeviceLog.h"

#include "Engine/Core/Application.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>

namespace fs = std::filesystem;

namespace {
std::mutex gate;
std::FILE* w = nullptr;
/// bytes in the open file
std::uintmax_t written = 0;
std::string pathNow;
int hookHandle = 0;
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

/// The text with its control characters written out, so that no message can start a line of its own.
std::string Clean(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (c < 0x20 || c == 0x7f)
            out += fmt::format("\\x{:02x}", c);
        else
            out += ch;
    }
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

void Handler(LogLevel level, std::string_view message, std::string_view stackTrace) {
    if (inHandler || Log::OnRealtimeThread() || !DeviceLog::Keeps(level, message)) return;
    inHandler = true;
    try {
        std::string text = fmt::format("{} {}\n", Stamp(), Clean(message));
        if (level == LogLevel::Exception) text += TraceLines(stackTrace);
        std::lock_guard lock(gate);
        if (w && written <= DeviceLog::Cap) {
            // A failed write is ignored: the log must never take the game down.
            written += std::fwrite(text.data(), 1, text.size(), w);
            std::fflush(w);
        }
    } catch (...) {
    }
    inHandler = false;
}
} // namespace

bool DeviceLog::Keeps(LogLevel level, std::string_view message) {
    if (level != LogLevel::Info) return true;
    for (const char* c : Categories)
        if (message.starts_with(c)) return true;
    return false;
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
    // Keeping the previous run's file is a nicety: failing at it must not cost this run its log.
    std::string keepFailure;
    if (fs::exists(path, ec)) {
        fs::copy_file(path, dir / PreviousFileName, fs::copy_options::overwrite_existing, ec);
        if (ec)
            keepFailure =
                fmt::format("LOG could not keep the previous log as {}: {}", PreviousFileName, ec.message());
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        Log::Warningf("LOG file failed: cannot open {}: {}", path.string(), std::strerror(errno));
        return;
    }
    const std::string header =
        fmt::format("{} LOG start  {}  {}  {}\n", Stamp(), Clean(Application::DeviceModel()),
                    Clean(Application::graphicsDeviceName), Clean(Application::version));
    const bool ok = std::fwrite(header.data(), 1, header.size(), f) == header.size() && std::fflush(f) == 0;
    if (!ok) {
        const int err = errno;
        std::fclose(f);
        Log::Warningf("LOG file failed: cannot write {}: {}", path.string(), std::strerror(err));
        return;
    }
    {
        std::lock_guard lock(gate);
        w = f;
        written = header.size();
        pathNow = path.string();
    }
    hookHandle = Log::AddHook(&Handler);
    if (!keepFailure.empty()) Log::Warning(keepFailure);
}

std::string DeviceLog::PathNow() {
    std::lock_guard lock(gate);
    return pathNow;
}

void DeviceLog::Close() {
    if (hookHandle) Log::RemoveHook(hookHandle);
    hookHandle = 0;
    std::lock_guard lock(gate);
    if (w) std::fclose(w);
    w = nullptr;
    written = 0;
    pathNow.clear();
}
