#pragma once
#include <functional>
#include <string>

class Component;

/// One engine frame: input, the fixed steps that scaled time allows (each: every FixedUpdate, then the
/// physics step hook, which also delivers contacts and triggers), Update, LateUpdate in order-key order,
/// render hooks, deferred deletion, then one step of the queued scene loads. The game drives it from the real
/// clock, tests from a test clock.
class FrameLoop {
public:
    enum class Stage {
        /// Before anything else in the frame (device polling).
        Input,
        /// After the FixedUpdates of each fixed step, given the step length.
        Physics,
        /// After LateUpdate (scene, then UI).
        Render,
    };
    using Hook = std::function<void(float dt)>;

    /// Runs one frame that lasted realDt real seconds.
    static void Frame(double realDt);
    /// Runs the fixed part of a frame only: one fixed step of the current fixed length.
    static void FixedStep();

    static int AddHook(Stage stage, Hook hook, int order = 0);
    static void RemoveHook(int handle);

    /// Fixed steps a single frame may run before the rest of the backlog is dropped.
    static inline int MaxFixedStepsPerFrame = 8;
    static int LastFrameFixedSteps();

    /// Forgets hooks and counters (tests, shutdown).
    static void Reset();

private:
    friend class Component;
    /// A component became live or stopped being live: it enters or leaves the hook lists.
    static void NoteLive(Component& c);
    /// A component is being deleted.
    static void Forget(Component& c);
    /// Takes a component out of every hook list.
    static void Unlist(Component& c);

    static void RunStarts();
    static bool Runs(const Component& c);
    static void RunFixedStep();
};
