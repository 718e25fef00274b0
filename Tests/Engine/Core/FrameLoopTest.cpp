/*
 * Checks how the frame loop turns frame time into fixed steps and in which order it calls hooks
 * and component methods. Components and hooks append their names to the shared order vector, or
 * count steps, while Frames drives the loop. Further tests cover the cap on steps per frame and
 * the clock values seen inside and after a frame.
 */
#include "Engine/Core/GameObject.h"
#include "Tests/TestSupport.h"

namespace {
std::vector<std::string> order;

class Stepper : public Component {
public:
    void FixedUpdate() override {
        ++fixed;
        order.push_back("fixed");
    }
    void Update() override { order.push_back("update"); }
    void LateUpdate() override { order.push_back("late"); }
    int fixed = 0;
};

class LateCamera : public Component {
public:
    void LateUpdate() override { order.push_back("camera"); }
    int LateUpdateOrder() const override { return 100; }
};

using FrameLoopTest = EngineTest;
} // namespace

TEST_F(FrameLoopTest, StepsPerFrameFollowTimeScaleAndStep) {
    struct Case {
        float timeScale, fixedDt;
        int frames;
        int expectedSteps;
    } cases[] = {
        {1.0f, 1.0f / 120, 60, 120}, // two steps per 1/60 s frame
        {0.5f, 1.0f / 120, 60, 60},    {0.0f, 1.0f / 120, 60, 0},
        {0.25f, 0.25f / 120, 60, 120}, // slow motion: shorter steps, same rate
        {1.1f, 1.0f / 120, 600, 1320}, // nudged clock: 10 % more steps
    };
    for (const Case& c : cases) {
        Time::Reset();
        Time::timeScale = c.timeScale;
        Time::fixedDeltaTime = c.fixedDt;
        int steps = 0;
        // The hook captures this iteration's locals by reference, so it has to be removed before
        // the iteration ends.
        const int hook = FrameLoop::AddHook(FrameLoop::Stage::Physics, [&](float dt) {
            ++steps;
            EXPECT_EQ(dt, c.fixedDt);
        });
        Frames(c.frames);
        FrameLoop::RemoveHook(hook);
        // Expected steps are frames / 60 * timeScale / fixedDt: 600 frames at 1.1 give 11 s, or
        // 1320 steps of 1/120 s. One step of slack allows for rounding in the accumulated time.
        EXPECT_NEAR(steps, c.expectedSteps, 1) << "time scale " << c.timeScale;
    }
}

TEST_F(FrameLoopTest, OrderWithinAFrame) {
    SceneManager::CreateScene("Test");
    GameObject* go = GameObject::Create("x");
    // Added before Stepper, yet expected after it in the late stage, so LateUpdateOrder must
    // outrank the order of adding.
    go->AddComponent<LateCamera>();
    go->AddComponent<Stepper>();
    FrameLoop::AddHook(FrameLoop::Stage::Physics, [](float) { order.push_back("physics"); });
    FrameLoop::AddHook(FrameLoop::Stage::Render, [](float) { order.push_back("render"); });
    FrameLoop::AddHook(FrameLoop::Stage::Input, [](float) { order.push_back("input"); });
    // The vector is shared by the whole file, so anything recorded earlier is dropped first.
    order.clear();
    Frames(1);
    EXPECT_EQ(order, (std::vector<std::string>{"input", "fixed", "physics", "fixed", "physics", "update",
                                               "late", "camera", "render"}));
}

TEST_F(FrameLoopTest, LongFrameIsCappedAndBacklogDropped) {
    int steps = 0;
    FrameLoop::AddHook(FrameLoop::Stage::Physics, [&](float) { ++steps; });
    FrameLoop::MaxFixedStepsPerFrame = 8;
    // At two steps per 1/60 s, 0.3 s is worth about 36 steps. Only 8 may run, and the next normal
    // frame may add no more than its own 2.
    Frames(1, 0.3);
    EXPECT_EQ(steps, 8);
    Frames(1, 1.0 / 60);
    EXPECT_LE(steps, 10) << "the dropped backlog must not come back";
}

TEST_F(FrameLoopTest, ClocksDuringFixedStepAndFrame) {
    Time::timeScale = 0.5f;
    SceneManager::CreateScene("Test");
    float seenDt = -1;
    struct Reader : Component {
        float* out;
        explicit Reader(float* o) : out(o) {}
        void FixedUpdate() override { *out = Time::deltaTime; }
    };
    GameObject::Create("r")->AddComponent<Reader>(&seenDt);
    Frames(4);
    EXPECT_EQ(seenDt, Time::fixedDeltaTime);
    EXPECT_FLOAT_EQ(Time::deltaTime, 0.5f / 60);
    // Unscaled time ignores the 0.5 time scale: four frames give 4/60 s.
    EXPECT_NEAR(Time::unscaledTime, 4.0 / 60, 1e-6);
    EXPECT_EQ(Time::frameCount, 4);
}
