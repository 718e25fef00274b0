#include "Engine/Core/Log.h"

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
} // namespace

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
        if (level == LogLevel::Info)
            fmt::print(out, "{}\n", message);
        else
            fmt::print(out, "[{}] {}\n", LevelName(level), message);
        if (!stackTrace.empty()) fmt::print(out, "{}\n", stackTrace);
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
