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

// A snapshot: hooks may add or destroy components, and deletion waits for the end of the frame.
std::vector<Component*> LiveComponents() {
    std::vector<Component*> out;
    SceneManager::ForEachComponent([&](Component& c) { out.push_back(&c); });
    return out;
}

/// The update hooks are for components that have had their Start.
void RunUpdates(const std::vector<Component*>& list, void (Component::*hook)(), const char* hookName,
                bool (*runs)(const Component&)) {
    for (Component* c : list)
        if (runs(*c)) CallHook(*c, hook, hookName);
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

void FrameLoop::RunStarts() {
    // Round again for components that a Start made, so that they too start before the next update.
    for (int round = 0; round < 16; ++round) {
        bool any = false;
        for (Component* c : LiveComponents())
            if (!c->started && c->IsActiveAndEnabled()) {
                c->started = true;
                any = true;
                CallHook(*c, &Component::Start, "Start");
            }
        if (!any) return;
    }
}

bool FrameLoop::Runs(const Component& c) {
    return c.started && c.IsActiveAndEnabled();
}

void FrameLoop::RunFixedStep() {
    RunStarts();
    const float dt = Time::fixedDeltaTime;
    Time::fixedTimeAsDouble += dt;
    Time::inFixedTimeStep = true;
    Time::deltaTime = dt;
    Time::time = static_cast<float>(Time::fixedTimeAsDouble);
    RunUpdates(LiveComponents(), &Component::FixedUpdate, "FixedUpdate", &Runs);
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
    RunUpdates(LiveComponents(), &Component::Update, "Update", &Runs);
    RunStarts(); // for what Update made
    std::vector<Component*> late = LiveComponents();
    std::stable_sort(late.begin(), late.end(),
                     [](Component* a, Component* b) { return a->LateUpdateOrder() < b->LateUpdateOrder(); });
    RunUpdates(late, &Component::LateUpdate, "LateUpdate", &Runs);

    RunHooks(Stage::Render, Time::unscaledDeltaTime);
    SceneManager::FlushDestroyed();
    SceneManager::ProcessLoads();
}
