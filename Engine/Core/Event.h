#pragma once
#include "Engine/Core/Log.h"

#include <exception>
#include <functional>
#include <memory>
#include <vector>

/// A multicast list of callbacks. Subscribe returns a handle for Unsubscribe. Raising calls a snapshot
/// of the list in subscription order, so callbacks may subscribe or unsubscribe while it runs; a
/// callback removed during a raise is not called after its removal. A callback that throws is logged
/// and the others still run: no exception leaves Raise.
template <class... Args> class Event {
public:
    using Callback = std::function<void(Args...)>;
    using HandleId = int;

    HandleId Subscribe(Callback cb) {
        const HandleId id = nextId++;
        entries.push_back(std::make_shared<Entry>(Entry{id, std::move(cb), true}));
        return id;
    }
    /// Unknown or already removed handles are ignored.
    void Unsubscribe(HandleId id) {
        for (auto it = entries.begin(); it != entries.end(); ++it)
            if ((*it)->id == id) {
                (*it)->alive = false;
                entries.erase(it);
                return;
            }
    }
    bool Empty() const { return entries.empty(); }
    size_t Count() const { return entries.size(); }
    void Clear() {
        for (auto& e : entries)
            e->alive = false;
        entries.clear();
    }

    void Raise(Args... args) const {
        if (entries.empty()) return;
        const std::vector<std::shared_ptr<Entry>> snapshot = entries;
        for (const auto& e : snapshot) {
            if (!e->alive) continue;
            try {
                e->callback(args...);
            } catch (const std::exception& ex) {
                Log::Exception(fmt::format("Event listener failed: {}", ex.what()));
            } catch (...) {
                Log::Exception("Event listener failed");
            }
        }
    }

private:
    struct Entry {
        HandleId id;
        Callback callback;
        bool alive;
    };
    std::vector<std::shared_ptr<Entry>> entries;
    HandleId nextId = 1;
};
