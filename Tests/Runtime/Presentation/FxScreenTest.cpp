// The arena's effects drawn by the real GL device, seen through the match's own camera.
#include "Content/ArenaScene.h"
#include "Engine/Physics/Physics.h"
#include "Engine/Physics/Rigidbody.h"
#include "Engine/Render/Camera.h"
#include "Engine/Render/ParticleSystem.h"
#include "Engine/Render/SceneRenderer.h"
#include "Runtime/Control/ScriptedCarInput.h"
#include "Runtime/Match/BallController.h"
#include "Runtime/Match/CarController.h"
#include "Runtime/Match/MatchManager.h"
#include "Runtime/Presentation/FxDirector.h"
#include "Tests/Engine/Render/ScreenFixture.h"
#include "Tests/Runtime/Presentation/ArenaStart.h"

#include <functional>

namespace {
// A small picture of 129600 pixels; the thresholds below are fractions of it, so they scale with
// the size.
constexpr int W = 480, H = 270;

/// The arena as the game starts it, in free play, with the blue car on a scripted input.
class ArenaFx {
public:
    ArenaFx() {
        SceneManager::LoadScene(ArenaScene::Name);
        FrameLoop::Frame(1.0 / 60.0);
        match = SceneManager::FindObjectOfType<MatchManager>();
        fx = FxDirector::Instance();
        // A constructor cannot use fatal assertions, so it leaves the car pointers null and each
        // test asserts them before going on.
        if (!match || !fx) return;
        match->FreePlay();
        blue = match->Cars().at(0);
        orange = match->Cars().at(1);
        blue->SetInput(&script);
        // The orange car is taken off its bot and given an input that no test changes, so it does
        // not drive about by itself.
        orange->useBot = false;
        orange->SetInput(&still);
    }
    /// Frames of 1/60 s until done or at most n.
    static int FramesUntil(int n, const std::function<bool()>& done) {
        int f = 0;
        for (; f < n && !done(); ++f)
            FrameLoop::Frame(1.0 / 60.0);
        return f;
    }

    // These two members are built before the constructor body runs, so they are in place when the
    // scene loads.
    TempDataDir data;
    ArenaStart start;
    MatchManager* match = nullptr;
    FxDirector* fx = nullptr;
    CarController* blue = nullptr;
    CarController* orange = nullptr;
    ScriptedCarInput script, still;
};

/// The frame with and without the given effect objects, so that the effect's pixels are the ones that
/// differ; the frame with them is saved under name.
int WithAndWithout(SceneRenderer& renderer, Camera& cam, const std::vector<GameObject*>& effects, Image& with,
                   Image& without, const char* name) {
    // Both pictures are taken without advancing the simulation, so camera, cars and other effects
    // are the same in each and cancel out in the comparison.
    EXPECT_TRUE(renderer.RenderToImage(cam, W, H, with));
    // Read before the second render, which replaces the statistics. The number covers the whole
    // picture, not only the given effects.
    const int particles = renderer.LastStats().particles;
    for (GameObject* g : effects)
        g->SetActive(false);
    EXPECT_TRUE(renderer.RenderToImage(cam, W, H, without));
    for (GameObject* g : effects)
        g->SetActive(true);
    // Pictures are written only when the environment variable names a directory.
    if (const char* dir = std::getenv("VORBUND_SCREEN_DIR")) with.WritePng(std::string(dir) + "/" + name);
    return particles;
}

/// The direct children of under whose names start with prefix.
std::vector<GameObject*> Named(const Transform& under, const std::string& prefix) {
    std::vector<GameObject*> out;
    for (Transform* c : under.Children())
        if (c->gameObject().Name().starts_with(prefix)) out.push_back(&c->gameObject());
    return out;
}
} // namespace

TEST_F(Screen, BoostingCarsTrailTheirExhaustBehindThem) {
    ArenaFx arena;
    ASSERT_TRUE(arena.fx && arena.blue);
    ArenaStart::Place(*arena.blue, {0, 0.05f, 38}, 180, 100);
    CarControls go;
    go.throttle = 1;
    go.boost = true;
    arena.script.Hold(go);
    ArenaFx::FramesUntil(60, [] { return false; });
    ASSERT_TRUE(arena.blue->Boosting);
    Camera* cam = Camera::main();
    ASSERT_NE(cam, nullptr);

    SceneRenderer renderer(window->Device());
    Image shot, bare;
    // The prefix takes in both exhausts, so it does not matter which one the car shows by now.
    const int drawn = WithAndWithout(renderer, *cam, Named(arena.blue->transform(), "FX_Nitro"), shot, bare, "fx_boost.png");
    const Changes flames = Compare(shot, bare);
    EXPECT_GT(drawn, 10);
    // One two-hundredth of the picture is 648 pixels.
    ASSERT_GT(flames.count, W * H / 200) << "the exhaust is not drawn";
    // The fallback spot is local to the car, so it goes to world space first and then to the
    // screen. The flames' centre may lie about 58 pixels to either side.
    const Vector3 exhaust = cam->WorldToScreenPoint(arena.blue->transform().TransformPoint(arena.fx->fallbackExhaust));
    EXPECT_NEAR(flames.centreX, exhaust.x, W * 0.12);
}

TEST_F(Screen, ADemolitionBurstsWhereTheVictimWas) {
    ArenaFx arena;
    ASSERT_TRUE(arena.fx && arena.blue);
    // The victim stands in the blue car's path, 48 m ahead of its start.
    ArenaStart::Place(*arena.orange, {0, 0.05f, -10}, 0, 0);
    ArenaStart::Place(*arena.blue, {0, 0.05f, 38}, 180, 100);
    CarControls go;
    go.throttle = 1;
    go.boost = true;
    arena.script.Hold(go);
    const int frames = ArenaFx::FramesUntil(400, [&] { return arena.orange->Demolished; });
    ASSERT_TRUE(arena.orange->Demolished) << "no demolition after " << frames << " frames";
    // Taken at once, before later frames can move the demolished car.
    const Vector3 victim = arena.orange->transform().Position();
    arena.script.Hold({});
    // Six frames, a tenth of a second, let the burst spread before it is measured.
    ArenaFx::FramesUntil(6, [] { return false; });
    Camera* cam = Camera::main();

    SceneRenderer renderer(window->Device());
    Image shot, bare;
    WithAndWithout(renderer, *cam, Named(arena.fx->transform(), "FX_Demolition"), shot, bare, "fx_demolition.png");
    const Changes burst = Compare(shot, bare);
    ASSERT_GT(burst.count, W * H / 30) << "the burst is not drawn";
    const Vector3 p = cam->WorldToScreenPoint(victim);
    // A positive depth means that the point lies in front of the camera; otherwise its screen
    // position would mean nothing.
    ASSERT_GT(p.z, 0.0f) << "the victim's place is in view";
    EXPECT_NEAR(burst.centreX, p.x, W * 0.15);
    // Screen points count up from the bottom and image rows down from the top, hence the flip.
    EXPECT_NEAR(burst.centreY, H - p.y, H * 0.25);
}

TEST_F(Screen, AGoalFlashesThenRingsThenSendsAWave) {
    ArenaFx arena;
    ASSERT_TRUE(arena.fx && arena.blue);
    ArenaStart::Place(*arena.blue, {0, 0.05f, -30}, 180, 0);
    BallController* ball = arena.match->ball.Get();
    // Placing the ball behind the goal line lets the match score the goal itself.
    ball->Body()->SetPosition({0, 1, -46.3f});
    Physics::SyncTransforms();
    ArenaFx::FramesUntil(30, [&] { return arena.match->CurrentPhase() == MatchManager::Phase::GoalScored; });
    ASSERT_EQ(arena.match->CurrentPhase(), MatchManager::Phase::GoalScored);
    Camera* cam = Camera::main();
    SceneRenderer renderer(window->Device());
    // Looked up once, since the same pooled instance serves all the moments.
    const std::vector<GameObject*> goal = Named(arena.fx->transform(), "FX_Goal_Blue");

    struct Moment {
        double seconds;
        const char* name;
    } moments[] = {{0.3, "fx_goal_flash.png"}, {1.0, "fx_goal_rings.png"}, {1.8, "fx_goal_wave.png"}};
    // Time runs on from one moment to the next, so the moments must be in ascending order: about
    // 18 frames to the first, then about 42 more to the second.
    double real = 0;
    for (const Moment& m : moments) {
        while (real < m.seconds) {
            FrameLoop::Frame(1.0 / 60.0);
            real += 1.0 / 60.0;
        }
        SCOPED_TRACE(m.name);
        Image shot, bare;
        WithAndWithout(renderer, *cam, goal, shot, bare, m.name);
        const Changes fx = Compare(shot, bare);
        EXPECT_GT(fx.count, W * H / 100) << "the goal effect is not drawn";
        EXPECT_TRUE(arena.fx->BallHidden());
    }
}
