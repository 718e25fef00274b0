#include "Engine/Core/FrameLoop.h"

#include "Engine/Core/Component.h"
#include "Engine/Core/HookCall.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/Time.h"

#include <algorithm>
#include <vector>

namespace {
struct HookEntry {
    int handle;
    FrameLoop::Stage stage;
    int order;
    FrameLoop::Hook hook;
};
std::vector<HookEntry> hooks;
int nextHandle = 1;
int lastSteps = 0;

void RunHooks(FrameLoop::Stage stage, float dt) {
    const std::vector<HookEntry> snapshot = hooks;
    for (const HookEntry& e : snapshot) {
        if (e.stage != stage) continue;
        // A hook removed by an earlier one of this pass may own state that is gone already.
        const bool removed = std::none_of(hooks.begin(), hooks.end(),
                                          [&](const HookEntry& h) { return h.handle == e.handle; });
        if (!removed) Guarded([&] { e.hook(dt); }, "Frame hook {}", e.handle);
    }
}

/// The live components with a given hook, kept in creation order (instance id); the late list in
/// LateUpdate order first. Walks copy a list into a reused buffer, since hooks may add or remove
/// components, and deletion waits for the end of the frame.
struct Entry {
    int order;
    uint64_t id;
    Component* c;
    bool operator<(const Entry& o) const { return order != o.order ? order < o.order : id < o.id; }
};
using HookList = std::vector<Entry>;
HookList fixedList, updateList, lateList;
/// Live components that have not had their Start.
HookList pendingStarts;
/// Walk buffers, one per nesting depth (a hook may run a fixed step itself).
std::vector<std::vector<Component*>> buffers;
int depth = 0;

void Insert(HookList& list, Entry e) {
    auto at = std::lower_bound(list.begin(), list.end(), e);
    if (at == list.end() || at->c != e.c) list.insert(at, e);
}

void Remove(HookList& list, Entry e) {
    auto at = std::lower_bound(list.begin(), list.end(), e);
    if (at != list.end() && at->c == e.c) list.erase(at);
}

/// Copies a list into this depth's buffer.
std::vector<Component*>& Snapshot(const HookList& list) {
    if (static_cast<int>(buffers.size()) <= depth) buffers.resize(depth + 1);
    std::vector<Component*>& out = buffers[depth];
    out.clear();
    for (const Entry& e : list)
        out.push_back(e.c);
    return out;
}

/// The update hooks are for components that have had their Start. A component whose hook turns out
/// to be the empty base one leaves the list after the walk.
void RunUpdates(HookList& list, void (Component::*hook)(), const char* hookName,
                bool (*runs)(const Component&), uint8_t (*idle)(const Component&)) {
    std::vector<Component*>& walk = Snapshot(list);
    ++depth;
    bool anyIdle = false;
    for (Component* c : walk)
        if (runs(*c)) {
            CallHook(*c, hook, hookName);
            anyIdle = anyIdle || idle(*c);
        }
    --depth;
    if (anyIdle) std::erase_if(list, [&](const Entry& e) { return idle(*e.c) != 0; });
}
} // namespace

int FrameLoop::AddHook(Stage stage, Hook hook, int order) {
    const int handle = nextHandle++;
    HookEntry e{handle, stage, order, std::move(hook)};
    auto at = std::upper_bound(hooks.begin(), hooks.end(), e,
                               [](const HookEntry& a, const HookEntry& b) { return a.order < b.order; });
    hooks.insert(at, std::move(e));
    return handle;
}

void FrameLoop::RemoveHook(int handle) {
    std::erase_if(hooks, [&](const HookEntry& e) { return e.handle == handle; });
}

int FrameLoop::LastFrameFixedSteps() {
    return lastSteps;
}

void FrameLoop::Reset() {
    hooks.clear();
    lastSteps = 0;
    MaxFixedStepsPerFrame = 8;
}

void FrameLoop::NoteLive(Component& c) {
    if (!c.live) {
        Unlist(c);
        return;
    }
    if (!c.listed) c.lateOrder = c.LateUpdateOrder();
    c.listed = true;
    const Entry plain{0, c.InstanceId(), &c};
    const Entry late{c.lateOrder, c.InstanceId(), &c};
    if (!c.started) Insert(pendingStarts, plain);
    if (!(c.idleHooks & Component::IdleFixed)) Insert(fixedList, plain);
    if (!(c.idleHooks & Component::IdleUpdate)) Insert(updateList, plain);
    if (!(c.idleHooks & Component::IdleLate)) Insert(lateList, late);
}

void FrameLoop::Unlist(Component& c) {
    const Entry plain{0, c.InstanceId(), &c};
    Remove(pendingStarts, plain);
    Remove(fixedList, plain);
    Remove(updateList, plain);
    Remove(lateList, Entry{c.lateOrder, c.InstanceId(), &c});
}

void FrameLoop::Forget(Component& c) {
    Unlist(c);
    c.listed = false;
}

void FrameLoop::RunStarts() {
    // Round again for components that a Start made, so that they too start before the next update.
    for (int round = 0; round < 16 && !pendingStarts.empty(); ++round) {
        std::vector<Component*>& walk = Snapshot(pendingStarts);
        ++depth;
        bool any = false;
        for (Component* c : walk)
            if (!c->started && c->live && !c->IsDestroying()) {
                c->started = true;
                any = true;
                Remove(pendingStarts, Entry{0, c->InstanceId(), c});
                CallHook(*c, &Component::Start, "Start");
            }
        --depth;
        if (!any) return;
    }
}

bool FrameLoop::Runs(const Component& c) {
    return c.started && c.live && !c.IsDestroying();
}

void FrameLoop::RunFixedStep() {
    RunStarts();
    const float dt = Time::fixedDeltaTime;
    Time::fixedTimeAsDouble += dt;
    Time::inFixedTimeStep = true;
    Time::deltaTime = dt;
    Time::time = static_cast<float>(Time::fixedTimeAsDouble);
    RunUpdates(fixedList, &Component::FixedUpdate, "FixedUpdate", &Runs,
               [](const Component& c) -> uint8_t { return c.idleHooks & Component::IdleFixed; });
    RunHooks(Stage::Physics, dt);
    Time::inFixedTimeStep = false;
}

void FrameLoop::FixedStep() {
    RunFixedStep();
    Time::timeAsDouble = std::max(Time::timeAsDouble, Time::fixedTimeAsDouble);
}

void FrameLoop::Frame(double realDt) {
    realDt = std::max(0.0, realDt);
    Time::frameCount++;
    Time::realtimeSinceStartup += realDt;
    const double cut = std::min(realDt, static_cast<double>(Time::maximumDeltaTime));
    Time::unscaledDeltaTime = static_cast<float>(cut);
    Time::unscaledTimeAsDouble += cut;
    Time::unscaledTime = static_cast<float>(Time::unscaledTimeAsDouble);
    const double scaled = cut * Time::timeScale;
    Time::timeAsDouble += scaled;

    RunHooks(Stage::Input, Time::unscaledDeltaTime);

    // Float steps of 1/120 are a hair longer than the real 1/120; the slack keeps 2 steps in a 1/60 frame.
    lastSteps = 0;
    while (Time::fixedDeltaTime > 0.0f && Time::fixedTimeAsDouble + Time::fixedDeltaTime <=
                                              Time::timeAsDouble + Time::fixedDeltaTime * 0.01) {
        if (lastSteps >= MaxFixedStepsPerFrame) {
            // Too far behind: drop the backlog instead of spiralling.
            Time::fixedTimeAsDouble = Time::timeAsDouble;
            break;
        }
        RunFixedStep();
        lastSteps++;
    }

    RunStarts();
    Time::deltaTime = static_cast<float>(scaled);
    Time::time = static_cast<float>(Time::timeAsDouble);
    RunUpdates(updateList, &Component::Update, "Update", &Runs,
               [](const Component& c) -> uint8_t { return c.idleHooks & Component::IdleUpdate; });
    RunStarts(); // for what Update made
    RunUpdates(lateList, &Component::LateUpdate, "LateUpdate", &Runs,
               [](const Component& c) -> uint8_t { return c.idleHooks & Component::IdleLate; });

    RunHooks(Stage::Render, Time::unscaledDeltaTime);
    SceneManager::FlushDestroyed();
    SceneManager::ProcessLoads();
}
