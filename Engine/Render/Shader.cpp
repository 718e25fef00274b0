/*
 * Keeps two process-wide tables: shaders by name, and property names interned as small integers.
 * Find, Register and All first make sure that the built-in shaders are in, so the order in which
 * callers arrive doesn't matter. A registered shader is never removed and keeps its address;
 * replacing it changes the contents and raises the revision, by which a device notices that it
 * must recompile.
 */
#include "Engine/Render/Shader.h"

#include "Engine/Core/Log.h"
#include "Engine/Render/BuiltinShaders.h"

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>

namespace {
struct Registry {
    std::map<std::string, std::unique_ptr<Shader>, std::less<>> shaders;
    // Names already reported as unknown, so that a lookup repeated every frame logs once.
    std::set<std::string, std::less<>> warned;
    bool builtins = false;
};
Registry& Shaders() {
    static Registry r;
    return r;
}
struct PropertyNames {
    std::mutex mutex;
    std::unordered_map<std::string, int> ids;
    std::deque<std::string> names; // stable references
};
PropertyNames& Names() {
    static PropertyNames p;
    return p;
}
void EnsureBuiltins() {
    Registry& r = Shaders();
    if (r.builtins) return;
    // Set before the loop because Register calls back into this function, which would otherwise
    // recurse without end.
    r.builtins = true;
    for (ShaderSource& s : BuiltinShaders::Sources())
        Shader::Register(std::move(s));
}
} // namespace

Shader::Shader(ShaderSource s) : source(std::move(s)) {
    for (ShaderProperty& p : source.properties)
        p.id = PropertyToID(p.name);
}

const Shader* Shader::Find(const std::string& name) {
    EnsureBuiltins();
    Registry& r = Shaders();
    auto it = r.shaders.find(name);
    if (it != r.shaders.end()) return it->second.get();
    if (r.warned.insert(name).second) Log::Warningf("RENDER no shader named '{}'", name);
    return nullptr;
}

const Shader* Shader::Register(ShaderSource source) {
    EnsureBuiltins();
    Registry& r = Shaders();
    auto it = r.shaders.find(source.name);
    if (it != r.shaders.end()) {
        // Replace in place: materials keep their pointer and pick up the new sources.
        const int rev = it->second->revision + 1;
        *it->second = Shader(std::move(source));
        it->second->revision = rev;
        return it->second.get();
    }
    // Copied out before source is moved into the shader.
    std::string key = source.name;
    auto shader = std::make_unique<Shader>(std::move(source));
    const Shader* raw = shader.get();
    r.shaders.emplace(std::move(key), std::move(shader));
    return raw;
}

std::vector<const Shader*> Shader::All() {
    EnsureBuiltins();
    std::vector<const Shader*> out;
    for (const auto& [name, shader] : Shaders().shaders)
        out.push_back(shader.get());
    return out;
}

std::vector<std::vector<std::string>> Shader::KeywordSets() const {
    std::vector<std::string> known = source.keywords;
    std::sort(known.begin(), known.end());
    known.erase(std::unique(known.begin(), known.end()), known.end());
    std::erase(known, "INSTANCING"); // a draw mode, never a material keyword
    std::vector<std::vector<std::string>> sets;
    // Each bit of mask stands for one keyword, so n keywords give 2^n sets. Sorted keywords A and
    // B give {}, {A}, {B}, {A, B}; sorting first keeps each set sorted.
    for (size_t mask = 0; mask < (size_t{1} << known.size()); ++mask) {
        std::vector<std::string> set;
        for (size_t i = 0; i < known.size(); ++i)
            if (mask & (size_t{1} << i)) set.push_back(known[i]);
        sets.push_back(std::move(set));
    }
    return sets;
}

int Shader::PropertyToID(std::string_view name) {
    PropertyNames& p = Names();
    std::lock_guard lock(p.mutex);
    auto it = p.ids.find(std::string(name));
    if (it != p.ids.end()) return it->second;
    // An id is the name's index in names, counted from 0, so the default of -1 in ShaderProperty
    // never matches one. Names are never removed, which keeps ids valid for the whole run.
    const int id = static_cast<int>(p.names.size());
    p.names.emplace_back(name);
    p.ids.emplace(std::string(name), id);
    return id;
}

const std::string& Shader::PropertyName(int id) {
    static const std::string none;
    PropertyNames& p = Names();
    std::lock_guard lock(p.mutex);
    // An id that was never handed out gives an empty name. The reference returned stays valid
    // after the lock is released, since appending to a deque doesn't move its elements.
    if (id < 0 || id >= static_cast<int>(p.names.size())) return none;
    return p.names[static_cast<size_t>(id)];
}

const ShaderProperty* Shader::Property(int id) const {
    for (const ShaderProperty& p : source.properties)
        if (p.id == id) return &p;
    return nullptr;
}

bool Shader::KnowsKeyword(std::string_view keyword) const {
    // Known to every shader without being declared, as it is a draw mode.
    if (keyword == "INSTANCING") return true;
    return std::find(source.keywords.begin(), source.keywords.end(), keyword) != source.keywords.end();
}
