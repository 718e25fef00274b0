/*
 * Keeps the hooks of both stages in one list, in the order added. Run and Names filter that list
 * by stage, so hooks of one stage keep their relative order however the stages were mixed when
 * adding.
 */
#include "Engine/Core/StartupHooks.h"

#include "Engine/Core/Log.h"

#include <exception>

namespace {
struct Entry {
    StartupHooks::Stage stage;
    std::string name;
    std::function<void()> hook;
};
std::vector<Entry> entries;
} // namespace

void StartupHooks::Add(Stage stage, std::string name, std::function<void()> hook) {
    for (Entry& e : entries)
        if (e.stage == stage && e.name == name) {
            e.hook = std::move(hook);
            return;
        }
    entries.push_back({stage, std::move(name), std::move(hook)});
}

void StartupHooks::Run(Stage stage) {
    // A hook may call Add or Clear, which would invalidate a walk over entries itself. Hooks added
    // meanwhile wait for a later Run.
    const std::vector<Entry> snapshot = entries;
    for (const Entry& e : snapshot) {
        if (e.stage != stage) continue;
        try {
            e.hook();
        } catch (const std::exception& ex) {
            Log::Exception(fmt::format("Start-up hook {} failed: {}", e.name, ex.what()));
        } catch (...) {
            Log::Exception(fmt::format("Start-up hook {} failed", e.name));
        }
    }
}

std::vector<std::string> StartupHooks::Names(Stage stage) {
    std::vector<std::string> out;
    for (const Entry& e : entries)
        if (e.stage == stage) out.push_back(e.name);
    return out;
}

void StartupHooks::Clear() {
    entries.clear();
}
