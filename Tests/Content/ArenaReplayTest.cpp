// Local play in the real arena against the world's own step: order, replays and uptime.
#include "Runtime/Control/ScriptedCarInput.h"
#include "Runtime/Match/SimWorld.h"
#include "Tests/Content/GameFixture.h"
#include "Tests/Runtime/Match/StateFields.h"

#include <cmath>
#include <memory>

namespace {
/// Passes a car's controls through and keeps them, one record per step.
class RecordingInput : public ICarInputSource {
public:
    RecordingInput(ICarInputSource* source, std::vector<std::string>* order, std::string name)
        : source(source), order(order), name(std::move(name)) {}
    CarControls Read() override {
        const CarControls c = source ? source->Read() : CarControls{};
        if (order) order->push_back(name);
        kept.push_back(c);
        return c;
    }
    std::vector<CarControls> kept;

private:
    ICarInputSource* source;
    std::vector<std::string>* order;
    std::string name;
};

class ArenaReplayTest : public GameFixture {
protected:
    /// The arena for teamSize a side with bots in every car, their controls recorded.
    SimWorld& Arena(int teamSize, std::vector<std::string>* order = nullptr) {
        Start({}, teamSize);
        BotsEverywhere();
        Frames(1);
        world = std::make_unique<SimWorld>(*Match());
        recorders.clear();
        for (const auto& h : world->Cars()) {
            CarController* car = h.Get();
            recorders.push_back(
                std::make_unique<RecordingInput>(car->Input(), order, car->gameObject().Name()));
            car->SetInput(recorders.back().get());
        }
        return *world;
    }
    /// Local play's fixed steps, saving the world after each; ticks[i] is the step count state i is at.
    void PlayLocally(int steps, std::vector<SimWorld::State>& states, std::vector<int64_t>& ticks) {
        for (int i = 0; i < steps; ++i) {
            FrameLoop::FixedStep();
            const double t = Time::fixedTimeAsDouble;
            const auto tick = static_cast<int64_t>(std::llround(t / static_cast<double>(Sim::Dt)));
            ASSERT_EQ(static_cast<double>(tick) * static_cast<double>(Sim::Dt), t) << "whole steps";
            ticks.push_back(tick);
            states.push_back(world->NewState());
            world->Save(states.back(), tick);
        }
    }
    std::unique_ptr<SimWorld> world;
    std::vector<std::unique_ptr<RecordingInput>> recorders;
};

} // namespace

TEST_F(ArenaReplayTest, LocalPlayStepsTheCarsInWorldOrder) {
    std::vector<std::string> order;
    Arena(2, &order);
    FrameLoop::FixedStep();
    EXPECT_EQ(order, (std::vector<std::string>{"Car_Blue", "Car_Blue2", "Car_Orange", "Car_Orange2"}));
}

TEST_F(ArenaReplayTest, ALocalMatchReplaysBitForBitThroughTheWorldsStep) {
    SimWorld& w = Arena(2);
    // Countdown, kickoff and a stretch of play.
    const int steps = 1500;
    std::vector<SimWorld::State> states;
    std::vector<int64_t> ticks;
    PlayLocally(steps, states, ticks);
    ASSERT_FALSE(HasFailure());

    // The same ticks again from saved states, stepped from outside with the recorded controls.
    Physics::SetAutoSimulation(false);
    Sim::External = true;
    Sim::Replaying = true;
    std::vector<std::unique_ptr<ScriptedCarInput>> playback;
    for (int from : {200, 900}) {
        SCOPED_TRACE(from);
        playback.clear();
        for (size_t c = 0; c < w.Cars().size(); ++c) {
            const std::vector<CarControls>* kept = &recorders[c]->kept;
            playback.push_back(std::make_unique<ScriptedCarInput>(
                [kept, from](int step) { return (*kept)[static_cast<size_t>(from + 1 + step)]; }));
            w.Cars()[c]->SetInput(playback.back().get());
        }
        w.Load(states[static_cast<size_t>(from)]);
        SimWorld::State out = w.NewState();
        for (int i = from + 1; i < steps; ++i) {
            Sim::Tick = ticks[static_cast<size_t>(i)];
            w.Step(Sim::Dt);
            Physics::Simulate(Sim::Dt);
            w.Save(out, Sim::Tick);
            ASSERT_EQ(StateFields::FirstDifference(states[static_cast<size_t>(i)], out), "") << "step " << i;
        }
    }
}

TEST_F(ArenaReplayTest, TheSameMatchPlaysTheSameAfterAnHourOrTwoDaysOfUptime) {
    // The same 2v2 bot match from the same start: as the process starts, an hour later, two days later.
    const double uptime[] = {0.0, 3600.0, 2 * 86400.0};
    const int frames = 60 * 40;
    std::vector<SimWorld::State> runs[3];
    for (int run = 0; run < 3; ++run) {
        SceneManager::Shutdown();
        Fresh();
        StartupHooks::Clear();
        GameStartup::Register();
        ContentRegistry::Register();
        Time::Reset();
        Time::fixedTimeAsDouble = Time::timeAsDouble = uptime[run];
        Arena(2);
        for (int f = 0; f < frames; ++f) {
            FrameLoop::Frame(1.0 / 60.0);
            runs[run].push_back(world->NewState());
            world->Save(runs[run].back(), f);
        }
    }
    bool touched = false, padTaken = false;
    for (int f = 0; f < frames; ++f) {
        const auto i = static_cast<size_t>(f);
        for (int run = 1; run < 3; ++run)
            ASSERT_EQ(StateFields::FirstDifference(runs[0][i], runs[run][i]), "")
                << "frame " << f << " after " << uptime[run] << " s";
        touched |= runs[0][i].ballLastTouch >= 0;
        for (const BoostPad::State& p : runs[0][i].pads)
            padTaken |= p.waiting;
    }
    EXPECT_TRUE(touched && padTaken) << "the match must touch the ball and take boost";
}
