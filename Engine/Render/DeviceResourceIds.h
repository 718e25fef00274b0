#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

/// Ids for the things a device keeps its own copies of (meshes, textures), and the ids of those deleted
/// since the device last asked, so that it can free its copies. Deletions may come from any thread.
class DeviceResourceIds {
public:
    constexpr DeviceResourceIds() = default;
    uint64_t Next() { return next++; }
    void Retire(uint64_t id) {
        std::lock_guard lock(mutex);
        retired.push_back(id);
    }
    std::vector<uint64_t> TakeRetired() {
        std::lock_guard lock(mutex);
        return std::exchange(retired, {});
    }

private:
    std::atomic<uint64_t> next{1};
    std::mutex mutex;
    std::vector<uint64_t> retired;
};
