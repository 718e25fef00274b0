#pragma once
#include "Engine/Core/Component.h"
#include "Engine/Core/GameObject.h"
#include "Engine/Core/Log.h"

#include <exception>

/// Runs game code (a hook, a builder, a callback) so that an exception from it is logged and goes no
/// further: one failing behaviour must not stop the frame or leave an engine pass half done.
/// Returns false when fn threw. The description is only formatted when it did.
template <class F, class... A> bool Guarded(F&& fn, fmt::format_string<A...> what, A&&... args) {
    try {
        fn();
        return true;
    } catch (const std::exception& e) {
        Log::Exception(fmt::format("{} failed: {}", fmt::format(what, std::forward<A>(args)...), e.what()));
    } catch (...) {
        Log::Exception(fmt::format("{} failed", fmt::format(what, std::forward<A>(args)...)));
    }
    return false;
}

/// One lifecycle hook of a component, guarded.
inline void CallHook(Component& c, void (Component::*hook)(), const char* hookName) {
    Guarded([&] { (c.*hook)(); }, "{} of {}", hookName, c.gameObject().Name());
}
