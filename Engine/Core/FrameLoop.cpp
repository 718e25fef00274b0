#include "Engine/Core/FrameLoop.h"

#include "Engine/Core/Component.h"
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
    for (const HookEntry& e : snapshot)
        if (e.stage == stage) e.hook(dt);
}

// A snapshot: hooks may add or destroy components, and deletion waits for the end of the frame.
std::vector<Component*> LiveComponents() {
    std::vector<Component*> out;
    SceneManager::ForEachComponent([&](Component& c) { out.push_back(&c); });
    return out;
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
    for (Component* c : LiveComponents())
        if (!c->started && c->IsActiveAndEnabled()) {
            c->started = true;
            c->Start();
        }
}

void FrameLoop::RunFixedStep() {
    RunStarts();
    const float dt = Time::fixedDeltaTime;
    Time::fixedTimeAsDouble += dt;
    Time::inFixedTimeStep = true;
    Time::deltaTime = dt;
    Time::time = static_cast<float>(Time::fixedTimeAsDouble);
    for (Component* c : LiveComponents())
        if (c->IsActiveAndEnabled()) c->FixedUpdate();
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
    const std::vector<Component*> live = LiveComponents();
    for (Component* c : live)
        if (c->IsActiveAndEnabled()) c->Update();
    std::vector<Component*> late = LiveComponents();
    std::stable_sort(late.begin(), late.end(),
                     [](Component* a, Component* b) { return a->LateUpdateOrder() < b->LateUpdateOrder(); });
    for (Component* c : late)
        if (c->IsActiveAndEnabled()) c->LateUpdate();

    RunHooks(Stage::Render, Time::unscaledDeltaTime);
    SceneManager::FlushDestroyed();
    SceneManager::ProcessLoads();
}
