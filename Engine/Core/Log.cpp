#include "Engine/Core/Log.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

namespace {
struct HookEntry {
    int handle;
    Log::Hook hook;
};
using HookList = std::vector<std::shared_ptr<const HookEntry>>;
std::mutex hookMutex;
/// Signalled when a Write lets go of its snapshot of the hooks.
std::condition_variable snapshotReleased;
std::shared_ptr<const HookList> hooks = std::make_shared<HookList>();
/// Writes in progress on this thread (a hook that logs).
thread_local int writing = 0;
int nextHandle = 1;
bool console = true;
std::mutex consoleMutex;
thread_local bool realtimeThread = false;

/// Length of the well-formed UTF-8 sequence at the start of s, or 0 when s does not start with one.
size_t Utf8Length(std::string_view s) {
    const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const auto tail = [&](size_t i, unsigned lo = 0x80, unsigned hi = 0xbf) {
        return i < s.size() && b(i) >= lo && b(i) <= hi;
    };
    const unsigned c = b(0);
    if (c >= 0xc2 && c <= 0xdf) return tail(1) ? 2 : 0;
    if (c >= 0xe0 && c <= 0xef) {
        // No overlong forms, no surrogates.
        const unsigned lo = c == 0xe0 ? 0xa0 : 0x80, hi = c == 0xed ? 0x9f : 0xbf;
        return tail(1, lo, hi) && tail(2) ? 3 : 0;
    }
    if (c >= 0xf0 && c <= 0xf4) {
        const unsigned lo = c == 0xf0 ? 0x90 : 0x80, hi = c == 0xf4 ? 0x8f : 0xbf;
        return tail(1, lo, hi) && tail(2) && tail(3) ? 4 : 0;
    }
    return 0;
}

/// How one character (or one stray byte) at the start of s is shown, and how many bytes it covers.
std::string_view EscapeOne(std::string_view s, char (&buf)[8], size_t& covered) {
    const auto byte = [&](unsigned value) {
        return std::string_view(buf, fmt::format_to_n(buf, sizeof buf, "\\x{:02x}", value).size);
    };
    const auto c = static_cast<unsigned char>(s[0]);
    covered = 1;
    if (c == '\n') return "\\n";
    if (c == '\r') return "\\r";
    if (c == '\t') return "\\t";
    if (c < 0x20 || c == 0x7f) return byte(c);
    if (c < 0x80) return s.substr(0, 1);
    const size_t n = Utf8Length(s);
    if (n == 0) return byte(c);
    covered = n;
    // C1 controls (U+0080..U+009F) drive some terminals as their escape sequences do.
    if (n == 2 && c == 0xc2 && static_cast<unsigned char>(s[1]) < 0xa0)
        return std::string_view(buf,
                                fmt::format_to_n(buf, sizeof buf, "\\u{:04x}", unsigned(s[1] & 0xff)).size);
    return s.substr(0, n);
}
} // namespace

std::string Log::Escape(std::string_view text) {
    size_t used = 0;
    return Escape(text, std::string_view::npos, used);
}

std::string Log::Escape(std::string_view text, size_t maxBytes, size_t& used) {
    std::string out;
    out.reserve(std::min(text.size(), maxBytes));
    used = 0;
    char buf[8];
    while (used < text.size()) {
        size_t covered = 0;
        const std::string_view piece = EscapeOne(text.substr(used), buf, covered);
        if (out.size() + piece.size() > maxBytes) break;
        out += piece;
        used += covered;
    }
    return out;
}

const char* Log::LevelName(LogLevel level) {
    switch (level) {
    case LogLevel::Info:
        return "Info";
    case LogLevel::Warning:
        return "Warning";
    case LogLevel::Error:
        return "Error";
    case LogLevel::Assert:
        return "Assert";
    case LogLevel::Exception:
        return "Exception";
    }
    return "Info";
}

void Log::Write(LogLevel level, std::string_view message, std::string_view stackTrace) {
    std::shared_ptr<const HookList> current;
    bool echo;
    {
        std::lock_guard lock(hookMutex);
        current = hooks;
        echo = console;
    }
    if (echo) {
        std::lock_guard lock(consoleMutex);
        FILE* out = level == LogLevel::Info ? stdout : stderr;
        // Messages carry text from files and the command line: nothing in them may drive the terminal.
        if (level == LogLevel::Info)
            fmt::print(out, "{}\n", Escape(message));
        else
            fmt::print(out, "[{}] {}\n", LevelName(level), Escape(message));
        for (std::string_view rest = stackTrace; !rest.empty();) {
            const size_t end = rest.find('\n');
            fmt::print(out, "{}\n", Escape(rest.substr(0, end)));
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        }
        std::fflush(out);
    }
    // A snapshot, so that a hook may add or remove hooks (or log) while we call it.
    ++writing;
    for (const auto& e : *current) {
        try {
            e->hook(level, message, stackTrace);
        } catch (...) {
            // Nowhere to report it: the log is what failed.
        }
    }
    --writing;
    {
        std::lock_guard lock(hookMutex);
        current.reset();
    }
    snapshotReleased.notify_all();
}

void Log::Info(std::string_view message) {
    Write(LogLevel::Info, message);
}
void Log::Warning(std::string_view message) {
    Write(LogLevel::Warning, message);
}
void Log::Error(std::string_view message) {
    Write(LogLevel::Error, message);
}
void Log::Assert(std::string_view message) {
    Write(LogLevel::Assert, message);
}
void Log::Exception(std::string_view message, std::string_view stackTrace) {
    Write(LogLevel::Exception, message, stackTrace);
}

int Log::AddHook(Hook hook) {
    std::lock_guard lock(hookMutex);
    auto next = std::make_shared<HookList>(*hooks);
    const int handle = nextHandle++;
    next->push_back(std::make_shared<const HookEntry>(HookEntry{handle, std::move(hook)}));
    hooks = std::move(next);
    return handle;
}

void Log::RemoveHook(int handle) {
    std::unique_lock lock(hookMutex);
    auto next = std::make_shared<HookList>();
    std::weak_ptr<const HookEntry> removed;
    for (const auto& e : *hooks)
        if (e->handle != handle)
            next->push_back(e);
        else
            removed = e;
    hooks = std::move(next);
    // Other threads may be inside the hook: wait for them, so that its owner may go once we return.
    // From inside a hook we cannot wait for our own call.
    if (writing == 0) snapshotReleased.wait(lock, [&] { return removed.expired(); });
}

void Log::SetConsole(bool on) {
    std::lock_guard lock(hookMutex);
    console = on;
}

void Log::SetRealtimeThread(bool on) {
    realtimeThread = on;
}

bool Log::OnRealtimeThread() {
    return realtimeThread;
}
