/*
 * Checks that a match can be saved, loaded and stepped again with the same result to the last bit,
 * which replaying ticks depends on. The tests build a world, run it with held or scripted inputs,
 * save it into State records, load one back and look for differences. SimWorld::Compare judges
 * with tolerances and skips some fields, while StateFields::FirstDifference reads the bytes of
 * every listed field, so the exact checks use the latter. The tick counter and the replay flag are
 * static and are set by hand around a load.
 */
#include "Runtime/Match/SimWorld.h"
#include "Tests/Runtime/Match/MatchWorld.h"
#include "Tests/Runtime/Match/StateFields.h"

#include <cstring>
#include <memory>

namespace {
class SimWorldTest : public MatchWorld {
protected:
    void BuildWorld(int teamSize) {
        Build(teamSize);
        // Listed out of order on purpose, with two pairs sharing an x so that z must break the
        // tie. Sorted, they are (-5,-3), (-5,3), (0,20), (5,-3), (5,3) in x and z.
        const PadBuilder::Spot spots[] = {{{5, 0, 3}, false},
                                          {{-5, 0, 3}, false},
                                          {{5, 0, -3}, true},
                                          {{0, 0, 20}, true},
                                          {{-5, 0, -3}, false}};
        PadBuilder::Build(*scene, spots);
        world = std::make_unique<SimWorld>(*match);
    }
    /// One externally driven tick: the world in its order, then the physics.
    void WorldTick() {
        // Counted up before the step, so a state saved after this call carries the number of the
        // tick just run, and a replay sets the counter to the loaded state's tick first.
        Sim::Tick++;
        world->Step(Sim::Dt);
        Physics::Simulate(Sim::Dt);
    }
    static bool SameBits(const SimWorld::State& a, const SimWorld::State& b) {
        return StateFields::FirstDifference(a, b).empty();
    }
    std::unique_ptr<SimWorld> world;
};
} // namespace

TEST_F(SimWorldTest, WorldOrderPutsBlueFirstAndSortsPads) {
    BuildWorld(2);
    const auto& cars = world->Cars();
    ASSERT_EQ(cars.size(), 4u);
    EXPECT_EQ(cars[0]->gameObject().Name(), "Car_Blue");
    EXPECT_EQ(cars[1]->gameObject().Name(), "Car_Blue2");
    EXPECT_EQ(cars[2]->gameObject().Name(), "Car_Orange");
    EXPECT_EQ(cars[3]->gameObject().Name(), "Car_Orange2");
    const auto& pads = world->Pads();
    ASSERT_EQ(pads.size(), 5u);
    for (size_t i = 1; i < pads.size(); ++i) {
        const Vector3 a = pads[i - 1]->transform().Position(), b = pads[i]->transform().Position();
        EXPECT_TRUE(a.x < b.x || (a.x == b.x && a.z < b.z)) << i;
    }
}

TEST_F(SimWorldTest, SaveLoadSaveIsIdentical) {
    for (int teamSize : {1, 2}) {
        SceneManager::Shutdown();
        // The fixture's scene pointer must follow the new scene, because BuildWorld puts the pads
        // into it.
        scene = &SceneManager::CreateScene("Test");
        BuildWorld(teamSize);
        match->KickoffAt(0);
        CarControls k;
        k.throttle = 1;
        InputOf(blue).Hold(k);
        for (int i = 0; i < 200; ++i)
            WorldTick();
        match->Goal("Orange"); // starts a shock wave
        for (int i = 0; i < 10; ++i)
            WorldTick();
        SimWorld::State a = world->NewState(), b = world->NewState();
        world->Save(a, Sim::Tick);
        // Without a running blast the blast fields would hold idle values and the round trip would
        // prove little about them.
        ASSERT_TRUE(a.blast.active);
        world->Load(a);
        world->Save(b, Sim::Tick);
        const SimWorld::Diff d = world->Compare(a, b, 0);
        EXPECT_EQ(d.pos, 0);
        EXPECT_EQ(d.rot, 0);
        EXPECT_EQ(d.vel, 0);
        EXPECT_EQ(d.spin, 0);
        EXPECT_EQ(d.what, "");
        // Stricter than the comparison above: it also covers fields that Compare leaves out, such
        // as the jump and air timers, and tells -0 from 0.
        EXPECT_TRUE(SameBits(a, b));
    }
}

TEST_F(SimWorldTest, SaveFillsAStateWhoseCarArrayAloneWasSized) {
    BuildWorld(1);
    SimWorld::State s;
    s.cars.resize(world->Cars().size()); // as a record filled elsewhere may come: no index arrays
    world->Save(s, 3);
    // Save must size the other arrays itself; -1 stands for a car that has bumped nobody.
    ASSERT_EQ(s.lastBumped.size(), s.cars.size());
    EXPECT_EQ(s.pads.size(), world->Pads().size());
    for (size_t i = 0; i < s.cars.size(); ++i)
        EXPECT_EQ(s.lastBumped[i], -1) << i;
    SimWorld::State again = world->NewState();
    world->Load(s);
    world->Save(again, 3);
    EXPECT_EQ(world->Compare(s, again, 0).what, "");
}

TEST_F(SimWorldTest, ANewStateLoadsEveryCarItHolds) {
    BuildWorld(2);
    // Filled by hand, as a decoder fills one: never saved from this world.
    SimWorld::State s = world->NewState();
    for (size_t i = 0; i < s.cars.size(); ++i) {
        // Gives the four cars x = -6, -2, 2 and 6, and boost 50 to 53, so a car that was skipped
        // or loaded from another's record shows up.
        s.cars[i].pos = {static_cast<float>(i) * 4.0f - 6.0f, 0.05f, 12.0f};
        s.cars[i].boost = 50.0f + static_cast<float>(i);
        s.cars[i].maxSpin = GamePhysics::MaxAngularSpeed;
    }
    world->Load(s);
    for (size_t i = 0; i < s.cars.size(); ++i) {
        const CarController* car = world->Cars()[i].Get();
        EXPECT_EQ(car->BodyPosition(), s.cars[i].pos) << i;
        EXPECT_EQ(car->boost, s.cars[i].boost) << i;
    }
}

// Each row changes a fresh copy of the base and names the text Compare must report. The first two
// rows bracket the boost tolerance: 0.005 passes as equal, 0.02 does not.
TEST_F(SimWorldTest, CompareBoundaries) {
    BuildWorld(1);
    SimWorld::State base = world->NewState();
    world->Save(base, 0);
    struct Case {
        std::function<void(SimWorld::State&)> change;
        std::string what;
    } cases[] = {
        {[](SimWorld::State& s) { s.cars[0].boost += 0.005f; }, ""},
        {[](SimWorld::State& s) { s.cars[0].boost += 0.02f; }, "blue boost"},
        {[](SimWorld::State& s) { s.cars[1].jumpHeldLast = !s.cars[1].jumpHeldLast; }, "orange jump state"},
        {[](SimWorld::State& s) { s.cars[0].flipTime += 0.2f; }, "blue flip timer"},
        {[](SimWorld::State& s) { s.cars[1].demolished = true; }, "orange demolished"},
        {[](SimWorld::State& s) { s.lastBumped[0] = 1; }, "blue last bumped"},
        {[](SimWorld::State& s) { s.ballLastTouch = 0; }, "ball last touch"},
        {[](SimWorld::State& s) { s.pads[2].waiting = true; }, "pad 2 waiting"},
        {[](SimWorld::State& s) { s.pads[1].readyIn = 5; }, "pad 1 ready time"},
        {[](SimWorld::State& s) { s.match.orange = 1; }, "score"},
        {[](SimWorld::State& s) { s.match.timeLeft -= 1; }, "clock"},
        {[](SimWorld::State& s) { s.blast.hitMask = 1; }, "goal blast"},
        // The first difference wins.
        {[](SimWorld::State& s) {
             // The car's boost is reported though the score differs too, so cars are compared
             // before the match.
             s.match.orange = 1;
             s.cars[1].boost = 0;
         },
         "orange boost"},
    };
    for (const Case& c : cases) {
        SimWorld::State other = base;
        c.change(other);
        EXPECT_EQ(world->Compare(base, other, 0.1f).what, c.what);
    }
    // A quaternion and its negation are the same rotation.
    SimWorld::State negated = base;
    const Quaternion q = negated.cars[0].rot;
    negated.cars[0].rot = {-q.x, -q.y, -q.z, -q.w};
    EXPECT_EQ(world->Compare(base, negated, 0).rot, 0.0f);

    SimWorld::Diff d;
    // With these limits a spin difference of exactly 0.1 still passes and 0.11 does not.
    d.spin = 0.11f;
    EXPECT_FALSE(d.Within(0.02f, 1, 0.05f));
    d.spin = 0.1f;
    EXPECT_TRUE(d.Within(0.02f, 1, 0.05f));
    // The text changes units: 0.0015 becomes 1.500 mm and 0.03 becomes 3.000 cm/s, while rotation
    // and spin keep theirs.
    SimWorld::Diff t{0.0015f, 0.2f, 0.03f, 0.05f, "clock"};
    EXPECT_EQ(t.ToString(), "pos 1.500 mm, rot 0.200 deg, vel 3.000 cm/s, spin 0.0500 rad/s, clock");
    SimWorld::Diff g{0.001f, 0, 0, 0, ""};
    // Grow keeps the larger number and takes over the other's text where its own is empty.
    g.Grow(t);
    EXPECT_EQ(g.what, "clock");
    EXPECT_FLOAT_EQ(g.pos, 0.0015f);
}

TEST_F(SimWorldTest, ReplayReproducesEveryTick) {
    BuildWorld(1);
    match->NewMatch();
    // Blue drives for the ball through the countdown and kickoff, jumps and flips; Orange sits and gets hit.
    InputOf(blue).SetScript([](int step) {
        CarControls k;
        k.throttle = 1;
        k.boost = step > 360 && step < 700;
        // Held for steps 741 to 749, released, then pressed for step 770 alone with pitch, which
        // makes the second press a flip.
        k.jump = (step > 740 && step < 750) || step == 770;
        k.pitch = step == 770 ? 1.0f : 0.0f;
        k.steer = step > 800 ? 0.4f : 0.0f;
        return k;
    });
    InputOf(orange).SetScript([](int step) {
        CarControls k;
        k.throttle = step > 400 ? 0.6f : 0.0f;
        return k;
    });
    blue->boost = 100;
    // Index t holds the state after t ticks, hence total + 1 entries. Replays start at 380, before
    // the jump at 741, the flip at 770 and the goal at 900, so they must produce all three again.
    const int total = 1000, from = 380;
    std::vector<SimWorld::State> states(total + 1, world->NewState());
    world->Save(states[0], Sim::Tick);
    int hits = 0, bumps = 0, flips = 0;
    const auto flipSub = GameEvents::Jumped.Subscribe([&](CarController*, int kind) { flips += kind == 3; });
    const auto sub = GameEvents::BallHit.Subscribe([&](CarController*, Vector3, float) { ++hits; });
    const auto bumpSub = GameEvents::Bump.Subscribe([&](CarController*, CarController*, bool) { ++bumps; });
    for (int t = 1; t <= total; ++t) {
        WorldTick();
        if (t == 900) match->Goal("Orange");
        world->Save(states[static_cast<size_t>(t)], Sim::Tick);
    }
    // The handlers hold references to local counters, and the counts are meant for the recorded
    // run alone, so they go before the replays.
    GameEvents::BallHit.Unsubscribe(sub);
    GameEvents::Bump.Unsubscribe(bumpSub);
    GameEvents::Jumped.Unsubscribe(flipSub);
    EXPECT_GT(flips, 0) << "the run must have a flip";
    EXPECT_GT(hits, 0) << "the run must touch the ball";
    EXPECT_GT(bumps, 0) << "the run must have cars meeting";

    // Scripted inputs depend on their step count, so replays restart them where they were.
    auto replay = [&](std::vector<SimWorld::State>& out) {
        world->Load(states[from]);
        Sim::Tick = states[from].tick;
        InputOf(blue).Rewind(from);
        InputOf(orange).Rewind(from);
        Sim::Replaying = true;
        out.assign(total + 1, world->NewState());
        for (int t = from + 1; t <= total; ++t) {
            WorldTick();
            // The goal comes from outside the world's step, so a replay must repeat it at the same
            // tick and in the same place, between step and save.
            if (t == 900) match->Goal("Orange");
            world->Save(out[static_cast<size_t>(t)], Sim::Tick);
        }
        Sim::Replaying = false;
    };
    std::vector<SimWorld::State> first, second;
    replay(first);
    replay(second);
    // The replay is exact, so it is compared exactly: every field of every record, bit for bit.
    for (int t = from + 1; t <= total; ++t) {
        const auto i = static_cast<size_t>(t);
        ASSERT_EQ(StateFields::FirstDifference(states[i], first[i]), "") << "tick " << t;
        ASSERT_EQ(StateFields::FirstDifference(first[i], second[i]), "") << "tick " << t;
    }
}

// Goes through the StateFields rows for car 2, which is Car_Orange, and pad 1. Each row changes
// one field of a saved match and checks that Load and Save carry it, that a step depends on
// nothing left over in the world, and that Compare sees it where the row says so.
TEST_F(SimWorldTest, EveryFieldSurvivesSaveLoadAndStepAndIsCompared) {
    BuildWorld(2);
    match->NewMatch();
    CarControls k;
    k.throttle = 1;
    k.boost = true;
    for (CarController* c : {blue, orange})
        InputOf(c).Hold(k);
    for (int i = 0; i < 500; ++i)
        WorldTick();
    match->Goal("Orange");
    for (int i = 0; i < 5; ++i)
        WorldTick();
    const int64_t tick = Sim::Tick;
    SimWorld::State base = world->NewState();
    world->Save(base, tick);
    // One step of the world from a state, into out.
    auto stepFrom = [&](const SimWorld::State& from, SimWorld::State& out) {
        world->Load(from);
        Sim::Tick = tick;
        WorldTick();
        world->Save(out, Sim::Tick);
    };
    for (const StateFields::Field& f : StateFields::All(2, 1)) {
        SCOPED_TRACE(f.name);
        SimWorld::State changed = base;
        f.change(changed);
        // A row whose new value equals the base would pass the checks below without testing
        // anything.
        ASSERT_NE(f.read(changed), f.read(base)) << "the change must change something";
        // Loaded and saved again: the field comes back as it was loaded (else Load or Save skips it).
        world->Load(base);
        // The base was loaded just before, so a field that Load skips would still hold the base
        // value and fail the check.
        world->Load(changed);
        SimWorld::State again = world->NewState();
        world->Save(again, tick);
        EXPECT_EQ(f.read(again), f.read(changed));
        // A step from it does not depend on what the world held before the load.
        SimWorld::State a = world->NewState(), b = world->NewState();
        stepFrom(changed, a);
        world->Load(base);
        // The same state is stepped again, this time over a world that held the base; a leftover
        // value used by the step would make a and b differ.
        stepFrom(changed, b);
        EXPECT_EQ(StateFields::FirstDifference(a, b), "");
        if (f.compared) {
            const SimWorld::Diff d = world->Compare(base, changed, 0.001f);
            EXPECT_FALSE(d.Within(0, 0, 0)) << "Compare must see it";
        }
    }
}
