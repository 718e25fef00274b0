#include "Engine/Core/Log.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

namespace {
struct HookEntry {
    int handle;
    Log::Hook hook;
};
std::mutex hookMutex;
std::shared_ptr<const std::vector<HookEntry>> hooks = std::make_shared<std::vector<HookEntry>>();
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
    std::shared_ptr<const std::vector<HookEntry>> current;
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
    for (const HookEntry& e : *current)
        e.hook(level, message, stackTrace);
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
    auto next = std::make_shared<std::vector<HookEntry>>(*hooks);
    const int handle = nextHandle++;
    next->push_back({handle, std::move(hook)});
    hooks = std::move(next);
    return handle;
}

void Log::RemoveHook(int handle) {
    std::lock_guard lock(hookMutex);
    auto next = std::make_shared<std::vector<HookEntry>>();
    for (const HookEntry& e : *hooks)
        if (e.handle != handle) next->push_back(e);
    hooks = std::move(next);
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
