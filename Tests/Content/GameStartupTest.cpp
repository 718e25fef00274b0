/*
 * Covers the path from process start to a running match: the registered startup hooks, the launch
 * options, the frame rate probe and the restarts of a match. Control follows one order throughout:
 * the BeforeSceneLoad hooks, the scene load, the AfterSceneLoad hooks, then frames. Hooks, scene
 * builders, settings and several counters are process-wide, so the cases that need a known start
 * shut the scenes down, clear registrations or plant values first.
 */
#include "Engine/Input/Input.h"
#include "Runtime/Control/BotCarInput.h"
#include "Runtime/Match/CarController.h"
#include "Tests/Content/GameFixture.h"

namespace {
using GameStartupTest = GameFixture;

// Kept at namespace scope because the component that writes it is created inside a scene builder,
// out of the test's reach. It keeps its entries until cleared, so the test empties it before the
// scene is built.
std::vector<std::string> journal;

/// A lobby object that reads and changes the settings while its scene is created.
class EarlyReader : public Component {
public:
    void Awake() override {
        // Written during creation, ahead of the AfterSceneLoad stage in which GameSettings.Boot
        // runs. If Boot loaded the settings afresh there, this value would be lost and the check
        // after that stage would fail.
        GameSettings::D().leftHanded = true;
        journal.push_back("Awake");
    }
    void Start() override { journal.push_back("Start"); }
};
} // namespace

TEST_F(GameStartupTest, RegisteringTwiceLeavesEachHookOnceInStartOrder) {
    GameStartup::Register(); // twice is harmless
    using Stage = StartupHooks::Stage;
    // The whole vector is compared, so a missing, extra, doubled or reordered hook fails here. A
    // newly registered hook has to be added to this list at its place in the order.
    EXPECT_EQ(StartupHooks::Names(Stage::BeforeSceneLoad),
              (std::vector<std::string>{"DeviceLog.Boot", "PerfMode.Boot", "GameFlow.ResetStatics",
                                        "GameTime.ResetStatics", "Sim.ResetStatics", "BallPath.ResetStatics",
                                        "CarCamera.ResetShake", "UiSkin.ResetStatics", "SettingsMenu.ResetStatics",
                                        "LobbyBackdrop.ResetStatics", "NetLaunch.ResetStatics",
                                        "OnlineScreen.ResetStatics", "LobbyClient.Boot"}));
    EXPECT_EQ(StartupHooks::Names(Stage::AfterSceneLoad),
              (std::vector<std::string>{"GameSettings.Boot", "LaunchMode.Boot", "NetLaunch.Boot",
                                        "SettingsMenu.Boot"}));
}

TEST_F(GameStartupTest, AStartAsTheApplicationRunsIt) {
    SceneManager::Shutdown();
    SceneManager::RegisterBuilder(GameFlow::ArenaScene, [](Scene&) {});
    journal.clear();
    // Values other than zero are planted so that the zero checks after the first stage prove that
    // the ResetStatics hooks ran, and not just that nothing had touched the counters.
    GameFlow::Quits = 3;
    Sim::Tick = 99;
    // Set ahead of both stages, so that gfx=lite is there for whichever hook reads it.
    Application::SetCommandLine({"-extra", "gfx=lite"});
    SceneManager::RegisterBuilder(GameFlow::LobbyScene,
                                  [](Scene&) { GameObject::Create("LOBBY")->AddComponent<EarlyReader>(); });

    StartupHooks::Run(StartupHooks::Stage::BeforeSceneLoad);
    EXPECT_EQ(DeviceLog::PathNow(), (data.path / DeviceLog::FileName).string());
    EXPECT_EQ(GameFlow::Quits, 0);
    EXPECT_EQ(Sim::Tick, 0);

    SceneManager::LoadScene(GameFlow::LobbyScene);
    StartupHooks::Run(StartupHooks::Stage::AfterSceneLoad);
    EXPECT_TRUE(GameSettings::D().leftHanded) << "Boot keeps what the scene's creation wrote";
    EXPECT_TRUE(PerfMode::Lite);
    EXPECT_EQ(PerfMode::Why, "launch option gfx=lite");
    // A frame is run before the journal is read. The exact comparison also shows that neither
    // callback ran twice.
    Frames(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"Awake", "Start"}));

    Application::RaiseQuitting();
    EXPECT_FALSE(PerfMode::Lite) << "restored at quit";
}

TEST_F(GameStartupTest, LaunchModesPlayTheirBotMatchInTheArena) {
    // The expected shape of the match for one launch mode; oldOrange tells whether the orange cars
    // must be driven by the old bot.
    struct Case {
        const char* mode;
        size_t cars;
        bool oldOrange;
    } cases[] = {{"oldvsnew", 2, true}, {"bots2v2", 4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Both modes run in one process, so the state of the previous pass is dropped first. Hooks
        // are cleared before they are registered again, and both hooks and content are in place
        // before Start uses them.
        SceneManager::Shutdown();
        Fresh();
        StartupHooks::Clear();
        GameStartup::Register();
        ContentRegistry::Register();
        LogCapture log;
        Start({"-headless", "-extra", std::string("mode=") + c.mode});
        Frames(4);
        MatchManager* match = Match();
        ASSERT_NE(match, nullptr);
        EXPECT_TRUE(Logged(log, "LAUNCH old bot (orange) vs new bot (blue): match started"));
        const std::vector<CarController*> cars = match->Cars();
        ASSERT_EQ(cars.size(), c.cars);
        EXPECT_EQ(match->TeamSize(), c.cars == 4 ? 2 : 1);
        for (CarController* car : cars) {
            auto* bot = car->gameObject().GetComponent<BotCarInput>();
            ASSERT_NE(bot, nullptr);
            // Compares addresses: the car must be driven by the very component found on its
            // object, not by some other input.
            EXPECT_EQ(car->Input(), bot) << car->gameObject().Name();
            EXPECT_EQ(bot->oldBot, c.oldOrange && car->team == "Orange") << car->gameObject().Name();
        }
        // The match that was started plays: the countdown runs out, the kickoff cars drive for the ball
        // and every bot plans.
        std::vector<Vector3> placed;
        for (CarController* car : cars)
            placed.push_back(car->BodyPosition());
        Frames(60 * 5);
        EXPECT_EQ(match->CurrentPhase(), MatchManager::Phase::Playing);
        // Only the first two cars have to have moved. Flat leaves height out of the distance, so a
        // car that merely jumps or drops does not pass.
        for (size_t i = 0; i < 2; ++i)
            EXPECT_GT((cars[i]->BodyPosition() - placed[i]).Flat().Magnitude(), 3.0f)
                << cars[i]->gameObject().Name();
        for (CarController* car : cars) {
            if (c.oldOrange && car->team == "Orange") continue; // the old bot makes no plans
            EXPECT_FALSE(car->gameObject().GetComponent<BotCarInput>()->plan.empty())
                << car->gameObject().Name();
        }
    }
}

TEST_F(GameStartupTest, TheProbeMeasuresTheFirstSecondsOfPlayInTheArena) {
    Start();
    // A slow device: 30 frames a second through the countdown and five seconds of play.
    LogCapture log;
    // 270 frames of 1/30 s make 9 s of game time: five for the probe, which leaves four for the
    // countdown before it.
    Frames(30 * 9, 1.0 / 30);
    bool measured = false;
    // rfind with position 0 can match only at the very start, so this is a prefix test and the
    // rest of the line may vary.
    for (const LogCapture::Line& l : log.lines)
        measured |= l.text.rfind("PERF probe: 30.0 FPS over the first 5.0 s", 0) == 0;
    EXPECT_TRUE(measured);
    EXPECT_TRUE(PerfMode::Lite);
    EXPECT_EQ(GameSettings::D().lite, 1);
}

TEST_F(GameStartupTest, QuittingWithoutALobbyRestartsTheMatchInPlace) {
    SceneManager::UnregisterBuilder(GameFlow::LobbyScene); // a build without the lobby scene
    Start();
    MatchManager* match = Match();
    Frames(60 * 4);
    ASSERT_EQ(match->CurrentPhase(), MatchManager::Phase::Playing);
    // The argument names the goal that was hit, not the scorer: a ball in the orange goal counts
    // for blue.
    match->Goal("Orange");
    ASSERT_EQ(match->BlueScore(), 1);
    // Capturing starts after the first match is under way, so a NEW MATCH line can come only from
    // the quit. The match pointer is kept across it because the restart reuses the same object.
    LogCapture log;
    GameFlow::QuitToLobby();
    EXPECT_TRUE(Logged(log, "FLOW quit to lobby: no Lobby scene in the build, new match instead"));
    EXPECT_TRUE(Logged(log, "MATCH NEW MATCH 3:00"));
    EXPECT_EQ(match->CurrentPhase(), MatchManager::Phase::Countdown);
    EXPECT_EQ(match->BlueScore(), 0);
}

TEST_F(GameStartupTest, TheDebugKeyRestartsTheMatchOnAQuickTap) {
    Input::Install();
    Start();
    MatchManager* match = Match();
    Frames(60 * 4);
    ASSERT_EQ(match->CurrentPhase(), MatchManager::Phase::Playing);
    LogCapture log;
    // Press and release both happen before the next frame. Code that only looked at whether the
    // key is down during the frame would miss the tap, so the press has to be remembered until
    // then.
    Input::Devices().keyboard.Set(Key::R, true);
    Input::Devices().keyboard.Set(Key::R, false);
    Frames(1);
    EXPECT_TRUE(Logged(log, "MATCH NEW MATCH 3:00"));
    EXPECT_EQ(match->CurrentPhase(), MatchManager::Phase::Countdown);
}

// A run can end without SceneManager::Shutdown (exit called on the way, or an error path that skips
// it). The arena's bodies, colliders and meshes must then not be torn down by static destructors
// into statics that are gone already: the sanitizer build turns such a fault into a failed exit.
TEST_F(GameStartupTest, LeavingWithALoadedArenaAndNoShutdownEndsCleanly) {
    // In this style the child process runs the test binary anew up to the death test, instead of
    // going on from a plain fork of a process that may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in the child, so its scene and its exit leave this process untouched. The
    // empty pattern accepts whatever the child prints; only exit code 0 counts.
    EXPECT_EXIT(
        {
            ContentRegistry::Register();
            StartupHooks::Run(StartupHooks::Stage::BeforeSceneLoad);
            SceneManager::LoadScene(GameFlow::ArenaScene);
            StartupHooks::Run(StartupHooks::Stage::AfterSceneLoad);
            Frames(30);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
