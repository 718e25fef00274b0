/*
 * Runs the arena scene with its effects director and checks which particle effects play, where,
 * how many particles they use and when they end. Each test calls Load() first, which fills the
 * fixture's pointers and puts the blue car on a scripted input. Tests then either drive the car
 * through real frames or raise GameEvents by hand, and read the result from the director's pools,
 * its per-car exhaust records and the live particle counts. The later tests cover lite mode, a
 * long match between bots and the text report.
 */
#include "Runtime/Presentation/FxDirector.h"
#include "Content/ArenaScene.h"
#include "Content/FxTemplates.h"
#include "Engine/Core/Prefab.h"
#include "Engine/Physics/Physics.h"
#include "Engine/Physics/Rigidbody.h"
#include "Engine/Render/ParticleSystem.h"
#include "Engine/Render/Renderer.h"
#include "Runtime/Control/ScriptedCarInput.h"
#include "Runtime/Match/BallController.h"
#include "Runtime/Match/BoostPad.h"
#include "Runtime/Match/CarController.h"
#include "Runtime/Match/GameEvents.h"
#include "Runtime/Match/MatchManager.h"
#include "Tests/Runtime/Match/ServiceTest.h"
#include "Tests/Runtime/Presentation/ArenaStart.h"

#include <functional>
#include <optional>
#include <set>
#include <string>

namespace {
/// The arena as the game starts it, with its effects director.
class FxWorld : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        // Made after the base fixture is set up and reset before it is torn down, so its lifetime
        // lies inside that of the services.
        start.emplace();
    }
    void TearDown() override {
        start.reset();
        ServiceTest::TearDown();
    }
    /// The arena in free play, one frame in, with the blue car on a scripted input.
    void Load() {
        SceneManager::LoadScene(ArenaScene::Name);
        // One frame runs before the scene is searched, so its objects have had a chance to start.
        Frames(1);
        match = SceneManager::FindObjectOfType<MatchManager>();
        ASSERT_NE(match, nullptr);
        fx = FxDirector::Instance();
        ASSERT_NE(fx, nullptr);
        match->FreePlay();
        blue = match->Cars().at(0);
        orange = match->Cars().at(1);
        blue->SetInput(&script);
    }
    /// The live particles under the direct children of under whose names start with prefix, as the test
    /// lab counts them.
    static int Live(const Transform& under, const std::string& prefix) {
        int n = 0;
        for (const Transform* c : under.Children())
            if (c->gameObject().Name().starts_with(prefix)) n += ParticleSystem::LiveCount(c->gameObject());
        return n;
    }
    /// The busiest moment over frames of 1/60 s until done says so or maxFrames pass.
    int Peak(const Transform& under, const std::string& prefix, int maxFrames,
             const std::function<bool(int)>& done = nullptr) {
        // A burst rises and falls, so its load is judged by the highest count seen after any
        // frame. The stop condition is asked before each frame and gets the number of frames
        // already run.
        int peak = 0;
        for (int f = 0; f < maxFrames && !(done && done(f)); ++f) {
            Frames(1);
            peak = std::max(peak, Live(under, prefix));
        }
        return peak;
    }
    CarControls Boosting() const {
        CarControls c;
        c.throttle = 1.0f;
        c.boost = true;
        return c;
    }
    // Returns null when the scene has no pad of the wanted size.
    BoostPad* FirstPad(bool big) const {
        for (BoostPad* p : SceneManager::FindObjectsOfType<BoostPad>(true))
            if (p->big == big) return p;
        return nullptr;
    }

    MatchManager* match = nullptr;
    FxDirector* fx = nullptr;
    CarController* blue = nullptr;
    CarController* orange = nullptr;
    // Held by the fixture because the car is given only its address and reads it during later
    // frames.
    ScriptedCarInput script;
    std::optional<ArenaStart> start;
};
} // namespace

TEST_F(FxWorld, TheArenaHasItsDirectorWithPoolsAndAnExhaustPairPerCar) {
    Load();
    EXPECT_EQ(fx->gameObject().Name(), "FX");
    for (const auto* slot : {&fx->nitroBlue, &fx->nitroOrange, &fx->supersonicBlue, &fx->supersonicOrange,
                             &fx->pickupBig, &fx->pickupSmall, &fx->goalBlue, &fx->goalOrange, &fx->demolition,
                             &fx->jumpPuff})
        EXPECT_TRUE(*slot != nullptr);
    // Counting children by name and comparing whole maps catches a missing pool, a wrong pool size
    // and an unexpected extra child alike.
    std::map<std::string, int> children;
    for (const Transform* c : fx->transform().Children())
        children[c->gameObject().Name()]++;
    EXPECT_EQ(children, (std::map<std::string, int>{{"FX_Pickup_Big", 4},
                                                    {"FX_Pickup_Small", 6},
                                                    {"FX_Goal_Blue", 1},
                                                    {"FX_Goal_Orange", 1},
                                                    {"FX_Demolition", 2},
                                                    {"FX_JumpPuff", 4}}));
    ASSERT_EQ(fx->Nitros().size(), 2u);
    for (const FxDirector::Nitro& n : fx->Nitros()) {
        const CarController& car = *n.car;
        const std::string team = car.team;
        ASSERT_TRUE(n.normal && n.super) << team;
        EXPECT_EQ(n.normal->gameObject().Name(), "FX_Nitro_" + team);
        EXPECT_EQ(n.super->gameObject().Name(), "FX_NitroSuper_" + team);
        EXPECT_EQ(n.normal->transform().Parent(), &car.transform());
        ASSERT_TRUE(car.BoostAnchor) << "the dressed car has an exhaust spot";
        EXPECT_LT(Vector3::Distance(n.normal->transform().Position(), car.BoostAnchor->Position()), 1e-4f);
        // Two unit vectors pointing in opposite directions have a dot product of -1.
        EXPECT_LT(Vector3::Dot(n.normal->transform().Forward(), car.Forward()), -0.999f) << "facing backwards";
        EXPECT_FALSE(n.normal->IsEmitting());
    }
}

TEST_F(FxWorld, EachOneShotStaysWithinItsBudgetAndIsGoneAfterItsLife) {
    struct Case {
        const char* prefix;
        // A pointer to member lets the table name a template before Load() has found the director;
        // it is resolved against fx in the loop.
        std::shared_ptr<const Prefab> FxDirector::*slot;
        int budget;
    } cases[] = {
        {"FX_Pickup_Big", &FxDirector::pickupBig, FxTemplates::PickupBigBudget},
        {"FX_Pickup_Small", &FxDirector::pickupSmall, FxTemplates::PickupSmallBudget},
        {"FX_Demolition", &FxDirector::demolition, FxTemplates::DemolitionBudget},
        {"FX_JumpPuff", &FxDirector::jumpPuff, FxTemplates::JumpPuffBudget},
        {"FX_Goal_Blue", &FxDirector::goalBlue, FxTemplates::GoalBudget},
        {"FX_Goal_Orange", &FxDirector::goalOrange, FxTemplates::GoalBudget},
    };
    Load();
    match->SetSolo(true); // no bot driving over pads meanwhile
    for (const Case& c : cases) {
        fx->Play(fx->*c.slot, {0, 1, 0}, Quaternion::Identity());
        // 180 frames are 3 s. The same wait finds the peak and lets the burst die, which the zero
        // count at the end of the loop relies on.
        const int peak = Peak(fx->transform(), c.prefix, 180);
        EXPECT_GE(peak, 1) << c.prefix;
        EXPECT_LE(peak, c.budget) << c.prefix;
        EXPECT_GT(peak, c.budget / 2) << c.prefix << " uses most of what it may";
        EXPECT_EQ(Live(fx->transform(), c.prefix), 0) << c.prefix << " is over within 3 s";
    }
}

TEST_F(FxWorld, BoostingShowsTheExhaustThenTheSupersonicOneWithinTheirBudgets) {
    Load();
    ArenaStart::Place(*blue, {0, 0.05f, 38}, 180, 100);
    script.Hold(Boosting());
    int superFrame = -1;
    int nitroPeak = 0, superPeak = 0;
    // The run ends about one second after the car first goes supersonic, so the second exhaust has
    // time to fill up. If that never happens, 240 frames are the limit and the assertion below
    // reports it.
    for (int f = 0; f < 240 && (superFrame < 0 || f < superFrame + 60); ++f) {
        Frames(1);
        // Both peaks are taken over the whole run, because the two exhausts are busy at different
        // times and each has its own budget.
        nitroPeak = std::max(nitroPeak, Live(blue->transform(), "FX_Nitro_"));
        superPeak = std::max(superPeak, Live(blue->transform(), "FX_NitroSuper_"));
        if (superFrame < 0 && blue->Supersonic) superFrame = f;
    }
    ASSERT_GE(superFrame, 0) << "the car never went supersonic";
    EXPECT_GE(nitroPeak, 1);
    EXPECT_LE(nitroPeak, FxTemplates::NitroBudget);
    EXPECT_GE(superPeak, 1);
    EXPECT_LE(superPeak, FxTemplates::SupersonicBudget);
    const FxDirector::Nitro& n = fx->Nitros().at(0);
    ASSERT_EQ(n.car.Get(), blue);
    EXPECT_TRUE(n.superOn);
    EXPECT_FALSE(n.on);
    EXPECT_FALSE(n.normal->IsEmitting()) << "the normal exhaust hands over";

    // World-space exhaust: the flames trail behind the moving car.
    const Vector3 back = -blue->Forward();
    // Sums how far each particle lies behind the car along its backward axis; the mean must exceed
    // one metre. With no particles the divisor is 1 and the mean is 0, so the check fails instead
    // of dividing by zero.
    float behind = 0;
    const ParticleSystem& flame = *n.super;
    for (int i = 0; i < flame.ParticleCount(); ++i)
        behind += Vector3::Dot(flame.ParticlePosition(i) - blue->transform().Position(), back);
    EXPECT_GT(behind / std::max(1, flame.ParticleCount()), 1.0f);

    script.Hold({});
    // 90 frames are 1.5 s, enough for particles already in the air to run out after emission
    // stops.
    Frames(90);
    EXPECT_EQ(Live(blue->transform(), "FX_Nitro"), 0) << "released: the flames die out";
}

TEST_F(FxWorld, TheExhaustFollowsTheCarsState) {
    // The first five flags are the state given to the car and the last two the exhausts expected
    // from it. The row without a template must stay last, since it removes the supersonic exhaust
    // for the rest of the test.
    struct Case {
        const char* name;
        bool boosting, supersonic, demolished, inactive, noSuperTemplate;
        bool normalOn, superOn;
    } cases[] = {
        {"idle", false, false, false, false, false, false, false},
        {"boosting", true, false, false, false, false, true, false},
        {"supersonic", true, true, false, false, false, false, true},
        {"supersonic, not boosting", false, true, false, false, false, false, false},
        {"demolished with the flag set", true, false, true, false, false, false, false},
        {"inactive with the flag set", true, true, false, true, false, false, false},
        {"supersonic without a template", true, true, false, false, true, true, false},
    };
    Load();
    for (const Case& c : cases) {
        if (c.noSuperTemplate) {
            fx->supersonicBlue = nullptr;
            // Clearing the template alone does not alter the pair already on the car, so the car
            // is attached again to get one without a supersonic exhaust.
            fx->AttachNitro(*blue);
        }
        // The record is looked up again for each case, because attaching the car anew replaces its
        // pair.
        const FxDirector::Nitro* rec = nullptr;
        for (const FxDirector::Nitro& n : fx->Nitros())
            if (n.car.Get() == blue) rec = &n;
        ASSERT_NE(rec, nullptr);
        blue->Boosting = c.boosting;
        blue->Supersonic = c.supersonic;
        blue->Demolished = c.demolished;
        blue->gameObject().SetActive(!c.inactive);
        // Called directly, so no simulated frame runs between setting the flags by hand and
        // reading the result.
        fx->LateUpdate();
        EXPECT_EQ(rec->on, c.normalOn) << c.name;
        EXPECT_EQ(rec->superOn, c.superOn) << c.name;
        EXPECT_EQ(rec->normal->IsEmitting(), c.normalOn) << c.name;
        // The supersonic system is null only in the row that took its template away.
        if (rec->super) {
            EXPECT_EQ(rec->super->IsEmitting(), c.superOn) << c.name;
        } else {
            EXPECT_TRUE(c.noSuperTemplate);
        }
        // The next case needs a car that is active and not demolished, whatever this one did to
        // it.
        blue->gameObject().SetActive(true);
        blue->Demolished = false;
    }
    // The second attach took its old pair away with it.
    Frames(1);
    int pairs = 0;
    for (const Transform* c : blue->transform().Children())
        pairs += c->gameObject().Name().starts_with("FX_Nitro");
    EXPECT_EQ(pairs, 1) << "one normal exhaust, no supersonic one, nothing left over";
}

TEST_F(FxWorld, ANewBoostAnchorMovesTheExhaust) {
    Load();
    GameObject* spot = GameObject::Create("Boost_Anchor_New");
    // The anchor hangs under the car, as the exhausts do, so their local positions can be compared
    // directly.
    spot->transform().SetParent(&blue->transform(), false);
    spot->transform().SetLocalPosition({0.4f, 0.5f, -1.3f});
    blue->BoostAnchor = &spot->transform();
    Frames(1);
    const FxDirector::Nitro& n = fx->Nitros().at(0);
    EXPECT_LT(Vector3::Distance(n.normal->transform().LocalPosition(), {0.4f, 0.5f, -1.3f}), 1e-4f);
    EXPECT_LT(Vector3::Distance(n.super->transform().LocalPosition(), {0.4f, 0.5f, -1.3f}), 1e-4f);
    // Clearing the anchor while the exhaust is in use must move it back, not leave it at the last
    // spot.
    blue->BoostAnchor = nullptr;
    Frames(1);
    EXPECT_EQ(n.normal->transform().LocalPosition(), fx->fallbackExhaust) << "no anchor: the fallback";
}

TEST_F(FxWorld, MatchEventsPlayTheirEffectsFromThePools) {
    Load();
    // Later checks use differences from this count, so effects played while loading do not matter.
    const int start = fx->Played();
    const auto& bigPool = fx->PoolOf(fx->pickupBig.get());
    ASSERT_EQ(bigPool.size(), 4u);

    // Five big pads within one burst's life: the fifth takes the first instance again and restarts it.
    std::vector<BoostPad*> big;
    for (BoostPad* p : SceneManager::FindObjectsOfType<BoostPad>(true))
        if (p->big) big.push_back(p);
    ASSERT_GE(big.size(), 5u);
    // The five events come without a frame in between, so no burst can end early. With four
    // instances, event 4 lands on 4 % 4 = 0 and pad 4's position replaces pad 0's.
    for (int i = 0; i < 5; ++i)
        GameEvents::RaisePadTaken(big[static_cast<size_t>(i)], blue);
    Frames(1);
    EXPECT_EQ(fx->Played(), start + 5);
    EXPECT_EQ(bigPool[0]->transform().Position(), big[4]->transform().Position());
    EXPECT_EQ(bigPool[1]->transform().Position(), big[1]->transform().Position());
    // Instance 0 was played twice and instance 1 once; equal counts show that the second play
    // cleared the first.
    EXPECT_EQ(ParticleSystem::LiveCount(bigPool[0]->gameObject()),
              ParticleSystem::LiveCount(bigPool[1]->gameObject()))
        << "restarted, not added to";

    BoostPad* small = FirstPad(false);
    GameEvents::RaisePadTaken(small, blue);
    // Read without a frame in between: the instance is placed while the event is being handled.
    EXPECT_EQ(fx->PoolOf(fx->pickupSmall.get())[0]->transform().Position(), small->transform().Position());

    // Bumps: only a demolition plays, at the victim.
    const int beforeBumps = fx->Played();
    // The last argument says whether the bump demolished the second car.
    GameEvents::RaiseBump(blue, orange, false);
    EXPECT_EQ(fx->Played(), beforeBumps);
    GameEvents::RaiseBump(blue, orange, true);
    EXPECT_EQ(fx->Played(), beforeBumps + 1);
    const ParticleSystem& demo = *fx->PoolOf(fx->demolition.get())[0];
    EXPECT_EQ(demo.transform().Position(), orange->transform().Position());
    EXPECT_TRUE(demo.IsPlaying());

    // Jumps: only the first jump makes a puff.
    const int beforeJumps = fx->Played();
    // Jump numbers 2 and 3 come first, so a puff made by either would show in the count before the
    // real one is raised.
    GameEvents::RaiseJumped(blue, 2);
    GameEvents::RaiseJumped(blue, 3);
    EXPECT_EQ(fx->Played(), beforeJumps);
    GameEvents::RaiseJumped(blue, 1);
    EXPECT_EQ(fx->Played(), beforeJumps + 1);
    EXPECT_TRUE(fx->PoolOf(fx->jumpPuff.get())[0]->IsPlaying());

    // Goals face back into the field, by the team that scored.
    struct Goal {
        const char* team;
        float z;
        Vector3 facing;
    } goals[] = {{"Blue", 0.0f, Vector3::Back()}, {"Orange", -46.0f, Vector3::Forward()}, {"Blue", 46.0f, Vector3::Back()}};
    for (const Goal& g : goals) {
        GameEvents::RaiseGoal(g.team, {1, 2, g.z});
        const auto& pool = fx->PoolOf((std::string(g.team) == "Blue" ? fx->goalBlue : fx->goalOrange).get());
        // One instance per team is enough here: the second Blue goal reuses the one from the first
        // and must overwrite its position.
        ASSERT_EQ(pool.size(), 1u);
        EXPECT_EQ(pool[0]->transform().Position(), (Vector3{1, 2, g.z})) << g.team << " " << g.z;
        EXPECT_LT(Vector3::Distance(pool[0]->transform().Forward(), g.facing), 1e-4f) << g.team << " " << g.z;
    }
}

TEST_F(FxWorld, WithoutTemplatesEveryHandledEventStillCounts) {
    Load();
    // The arena's director goes first, so that Instance() is empty before the new one takes its
    // place.
    GameObject::Destroy(&fx->gameObject());
    Frames(1);
    EXPECT_EQ(FxDirector::Instance(), nullptr) << "the instance goes with its object";
    FxDirector* lab = GameObject::Create("FX (lab)")->AddComponent<FxDirector>();
    Frames(1);
    EXPECT_EQ(FxDirector::Instance(), lab);
    GameEvents::RaisePadTaken(FirstPad(true), blue);
    GameEvents::RaiseGoal("Orange", {0, 1, 46});
    GameEvents::RaiseBump(blue, orange, true);
    GameEvents::RaiseBump(blue, orange, false);
    GameEvents::RaiseJumped(blue, 1);
    GameEvents::RaiseJumped(blue, 2);
    // The pad, the goal, the demolition and the first jump count, making four. The plain bump and
    // the second jump are not handled as effects, so they add nothing even here.
    EXPECT_EQ(lab->Played(), 4);
    EXPECT_TRUE(lab->transform().Children().empty()) << "no pools without templates";
    lab->SetEnabled(false);
    GameEvents::RaiseJumped(blue, 1);
    EXPECT_EQ(lab->Played(), 4) << "a disabled director hears nothing";
}

TEST_F(FxWorld, TheJumpPuffSitsOnTheGroundBelowOrAtTheCar) {
    Load();
    struct Case {
        float height;
        // A car 1.2 m up gets its puff just above the ground, at 0.05; at 3 m the ground is too
        // far below and the puff stays at the car's own height.
        float expectY;
    } cases[] = {{1.2f, 0.05f}, {3.0f, 3.0f}};
    for (const Case& c : cases) {
        blue->ResetTo({10, c.height, 10}, Quaternion::Identity());
        blue->onSurface = false;
        // Brings the physics world in line with the moved car before the event is raised; no frame
        // runs, so the car does not fall from the height under test.
        Physics::SyncTransforms();
        GameEvents::RaiseJumped(blue, 1);
        const auto& pool = fx->PoolOf(fx->jumpPuff.get());
        // The pool cycles: the last one played is the one before next.
        Vector3 best{0, -100, 0};
        for (const Handle<ParticleSystem>& h : pool)
            if (std::fabs(h->transform().Position().z - 10) < 1e-4f && h->IsPlaying()) best = h->transform().Position();
        EXPECT_NEAR(best.y, c.expectY, 1e-3f) << "car at " << c.height << " m";
        // Both cases use the same z, so a puff still playing from the first would be mistaken for
        // the second one's.
        for (const Handle<ParticleSystem>& h : pool)
            h->Stop(true, ParticleStop::StopEmittingAndClear);
    }
    // On a wall the puff turns world up onto the wall's normal.
    blue->ResetTo({10, 1, 10}, Quaternion::Identity());
    blue->onSurface = true;
    blue->surfaceNormal = Vector3::Right();
    Physics::SyncTransforms();
    GameEvents::RaiseJumped(blue, 1);
    bool found = false;
    // The pool was cleared above, so a playing instance here can only come from the wall jump.
    for (const Handle<ParticleSystem>& h : fx->PoolOf(fx->jumpPuff.get()))
        if (h->IsPlaying()) {
            found = true;
            EXPECT_LT(Vector3::Distance(h->transform().Up(), Vector3::Right()), 1e-4f);
        }
    EXPECT_TRUE(found);
}

TEST_F(FxWorld, TheBallHidesForTheGoalPauseAndOnlyWhatWasHiddenComesBack) {
    Load();
    // Short pauses keep the wait for the restart brief.
    match->goalPauseSeconds = 0.5f;
    match->restartSeconds = 0.5f;
    BallController* ball = match->ball.Get();
    std::vector<Renderer*> all, renderers, off;
    ball->gameObject().GetComponentsInChildren<Renderer>(all);
    for (Renderer* r : all)
        (r->Enabled() ? renderers : off).push_back(r);
    // The dressed ball draws its look and keeps its built-in body switched off.
    ASSERT_FALSE(renderers.empty());
    ASSERT_FALSE(off.empty());

    ball->Body()->SetPosition({0, 1, -46.3f});
    Physics::SyncTransforms();
    bool hidden = false;
    // The goal is reached through the match's own detection, not by raising the event, so the
    // phase changes as it does in play. Thirty frames are the upper limit for that.
    for (int f = 0; f < 30 && match->CurrentPhase() != MatchManager::Phase::GoalScored; ++f)
        Frames(1);
    ASSERT_EQ(match->CurrentPhase(), MatchManager::Phase::GoalScored);
    // The director gets one more frame to react to the new phase; the same is done after the pause
    // ends.
    Frames(1);
    hidden = fx->BallHidden();
    EXPECT_TRUE(hidden);
    for (Renderer* r : renderers)
        EXPECT_FALSE(r->Enabled());
    EXPECT_GT(Live(fx->transform(), "FX_Goal_Blue"), 0) << "Blue scored into the far goal";

    // 600 frames are a 10 s limit that ends the loop even if the phase never changes.
    for (int f = 0; f < 600 && match->CurrentPhase() == MatchManager::Phase::GoalScored; ++f)
        Frames(1);
    Frames(1);
    EXPECT_NE(match->CurrentPhase(), MatchManager::Phase::GoalScored);
    EXPECT_FALSE(fx->BallHidden());
    for (Renderer* r : renderers)
        EXPECT_TRUE(r->Enabled());
    for (Renderer* r : off)
        EXPECT_FALSE(r->Enabled()) << "what was off before the goal stays off";
}

TEST_F(FxWorld, LiteModeThinsEveryEffectAndFullModeBringsItBack) {
    Load();
    // A driving bot would set off effects in the same pools and distort the peaks.
    match->SetSolo(true);
    const auto peakOf = [&](const char* prefix, const std::shared_ptr<const Prefab>& templ) {
        fx->Play(templ, {0, 1, 0}, Quaternion::Identity());
        // 150 frames are 2.5 s. Goal and puff alternate, so the particles of one measurement are
        // not counted in the next, which looks for another prefix.
        return Peak(fx->transform(), prefix, 150);
    };
    const int fullGoal = peakOf("FX_Goal_Blue", fx->goalBlue);
    const int fullPuff = peakOf("FX_JumpPuff", fx->jumpPuff);
    PerfMode::Set(true, "test");
    // The new mode is given a frame to reach the director before anything is played.
    Frames(1);
    const int liteGoal = peakOf("FX_Goal_Blue", fx->goalBlue);
    const int litePuff = peakOf("FX_JumpPuff", fx->jumpPuff);
    EXPECT_LE(liteGoal, fullGoal * 0.6f) << fullGoal;
    EXPECT_GE(liteGoal, 1);
    EXPECT_LE(litePuff, fullPuff * 0.6f) << fullPuff;
    EXPECT_GE(litePuff, 1);
    EXPECT_EQ(fx->Nitros().at(0).normal->EmissionScale(), FxDirector::LiteEmission) << "the exhaust too";
    PerfMode::Set(false, "test");
    Frames(1);
    // An exact match with the first peak shows that full mode is restored completely and that the
    // burst repeats itself.
    EXPECT_EQ(peakOf("FX_Goal_Blue", fx->goalBlue), fullGoal);
}

TEST_F(FxWorld, ALongBotMatchReusesThePoolsWithoutGrowing) {
    Load();
    blue->SelectInput();
    for (CarController* car : match->Cars()) {
        // The flag is set before SelectInput so that the choice of input sees it; this also takes
        // the blue car off the script.
        car->useBot = true;
        car->SelectInput();
    }
    match->NewMatch();
    // Records which events really happened. Without them, unchanged pools would prove nothing.
    std::set<std::string> kinds;
    const auto goal = GameEvents::Goal.Subscribe([&](const std::string&, Vector3) { kinds.insert("goal"); });
    const auto pad = GameEvents::PadTaken.Subscribe([&](BoostPad*, CarController*) { kinds.insert("pad"); });
    const auto jump = GameEvents::Jumped.Subscribe([&](CarController*, int k) {
        if (k == 1) kinds.insert("jump");
    });
    // Address and capacity together tell a reused system from one that was replaced or enlarged.
    struct Seen {
        const Object* object;
        int capacity;
    };
    const auto snapshot = [&] {
        std::vector<Seen> out;
        std::vector<ParticleSystem*> all;
        fx->gameObject().GetComponentsInChildren<ParticleSystem>(all, true);
        for (CarController* car : match->Cars())
            car->gameObject().GetComponentsInChildren<ParticleSystem>(all, true);
        for (ParticleSystem* ps : all)
            out.push_back({ps, ps->Capacity()});
        return out;
    };
    int objects = 0;
    // Counts the whole scene, so an object made outside the director's own tree would show as
    // well.
    SceneManager::ForEachObject([&](GameObject&) { ++objects; });
    const std::vector<Seen> before = snapshot();
    const int played = fx->Played();
    // 5400 frames are 90 s of play.
    Frames(60 * 90);
    // The handlers capture local variables by reference, so they have to go before this function
    // returns.
    GameEvents::Goal.Unsubscribe(goal);
    GameEvents::PadTaken.Unsubscribe(pad);
    GameEvents::Jumped.Unsubscribe(jump);

    EXPECT_EQ(kinds, (std::set<std::string>{"goal", "jump", "pad"})) << "the match made the effects";
    EXPECT_GT(fx->Played(), played + 20);
    const std::vector<Seen> after = snapshot();
    // Sizes must agree before the loop indexes both lists; the order is compared too.
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].object, before[i].object) << "the same systems";
        EXPECT_EQ(after[i].capacity, before[i].capacity) << "and no bigger";
    }
    int objectsAfter = 0;
    SceneManager::ForEachObject([&](GameObject&) { ++objectsAfter; });
    EXPECT_EQ(objectsAfter, objects) << "nothing is made per event";
}

TEST_F(FxWorld, TheNitroReportReadsWithoutTouchingTheInput) {
    Load();
    int reads = 0;
    // Counting the reads shows whether the report asks the input for controls, which could disturb
    // a script that advances with each read.
    script.SetScript([&](int) {
        ++reads;
        return Boosting();
    });
    Frames(2);
    const int before = reads;
    LogCapture log;
    FxDirector::NitroReport();
    EXPECT_EQ(reads, before);
    ASSERT_EQ(log.lines.size(), 2u);
    // Finding the text at position 0 means that the line starts with it. The changing numbers are
    // left out of the compared pieces.
    EXPECT_EQ(log.lines[0].text.rfind("NITRO Car_Blue boost ", 0), 0u) << log.lines[0].text;
    EXPECT_NE(log.lines[0].text.find("pressed true input ScriptedCarInput boosting true on true ps ok active true "
                                     "emitting true particles "),
              std::string::npos)
        << log.lines[0].text;
    EXPECT_NE(log.lines[0].text.find("parent Car_Blue dist "), std::string::npos);
    EXPECT_NE(log.lines[0].text.find("sim 1 timeScale 1"), std::string::npos) << log.lines[0].text;
    GameObject::Destroy(&fx->gameObject());
    Frames(1);
    // A second capture starts empty, so the single line expected belongs to this report alone.
    LogCapture none;
    FxDirector::NitroReport();
    ASSERT_EQ(none.lines.size(), 1u);
    EXPECT_EQ(none.lines[0].text, "NITRO no FxDirector");
}
