#pragma once
#include <functional>
#include <memory>
#include <string>
#include <typeindex>

/// Built-in resources by name ("Cosmetics", "SoundBank", ...). Content registers a loader; the first Load
/// runs it and keeps the result for the rest of the run.
class Resources {
public:
    template <class T>
    static void Register(const std::string& name, std::function<std::shared_ptr<T>()> loader) {
        RegisterErased(name, typeid(T),
                       [loader = std::move(loader)]() -> std::shared_ptr<void> { return loader(); });
    }
    /// The resource, or nullptr when none of that name and type is registered (or its loader gave none;
    /// the next call tries again).
    template <class T> static std::shared_ptr<T> Load(const std::string& name) {
        return std::static_pointer_cast<T>(LoadErased(name, typeid(T)));
    }
    static bool Exists(const std::string& name);
    static void Unregister(const std::string& name);
    /// Forgets every loader and loaded resource (tests, shutdown).
    static void Clear();

private:
    static void RegisterErased(const std::string& name, std::type_index type,
                               std::function<std::shared_ptr<void>()> loader);
    static std::shared_ptr<void> LoadErased(const std::string& name, std::type_index type);
};
