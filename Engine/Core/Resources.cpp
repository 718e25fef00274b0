/*
 * Maps names to loaders and keeps what they produce. The first successful load is stored in the
 * entry and shared by later requests until the name is registered again, unregistered or cleared.
 */
#include "Engine/Core/Resources.h"

#include "Engine/Core/Log.h"

#include <map>

namespace {
struct Entry {
    std::type_index type;
    std::function<std::shared_ptr<void>()> loader;
    std::shared_ptr<void> loaded;
};
// A static inside the function is built on first use, so registration also works during static
// initialization.
std::map<std::string, Entry>& Entries() {
    static std::map<std::string, Entry> entries;
    return entries;
}
} // namespace

void Resources::RegisterErased(const std::string& name, std::type_index type,
                               std::function<std::shared_ptr<void>()> loader) {
    // Replacing an entry also drops its cached object; holders of the old pointer keep theirs.
    Entries().insert_or_assign(name, Entry{type, std::move(loader), nullptr});
}

std::shared_ptr<void> Resources::LoadErased(const std::string& name, std::type_index type) {
    auto it = Entries().find(name);
    if (it == Entries().end()) return nullptr;
    Entry& e = it->second;
    if (e.type != type) {
        Log::Warningf("Resource '{}' is not of the requested type", name);
        return nullptr;
    }
    // A null result is not remembered, so the loader runs again next time.
    if (!e.loaded && e.loader) e.loaded = e.loader();
    return e.loaded;
}

bool Resources::Exists(const std::string& name) {
    return Entries().count(name) > 0;
}

void Resources::Unregister(const std::string& name) {
    Entries().erase(name);
}

void Resources::Clear() {
    Entries().clear();
}
