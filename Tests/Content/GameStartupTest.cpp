#include "Content/GameStartup.h"

#include "Content/ContentRegistry.h"

#include "Engine/Core/StartupHooks.h"
#include "Engine/Online/LobbyClient.h"
#include "Runtime/Match/MatchManager.h"
#include "Runtime/Match/Sim.h"
#include "Tests/Runtime/Match/ServiceTest.h"

namespace {
class GameStartupTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        StartupHooks::Clear();
        GameStartup::Register();
    }
    void TearDown() override {
        StartupHooks::Clear();
        MatchManager::ApplyCarLook = nullptr;
        MatchManager::ApplyBallLook = nullptr;
        LobbyClient::StartEmbedded = nullptr;
        GameFlow::LeaveLobby = nullptr;
        ServiceTest::TearDown();
    }
};

std::vector<std::string> journal;

/// A lobby object that reads and changes the settings while its scene is created.
class EarlyReader : public Component {
public:
    void Awake() override {
        GameSettings::D().leftHanded = true;
        journal.push_back("Awake");
    }
    void Start() override { journal.push_back("Start"); }
};
} // namespace

TEST_F(GameStartupTest, RegisteringTwiceLeavesEachHookOnceInStartOrder) {
    GameStartup::Register(); // twice is harmless
    using Stage = StartupHooks::Stage;
    EXPECT_EQ(StartupHooks::Names(Stage::BeforeSceneLoad),
              (std::vector<std::string>{"DeviceLog.Boot", "PerfMode.Boot", "GameFlow.ResetStatics",
                                        "GameTime.ResetStatics", "Sim.ResetStatics", "BallPath.ResetStatics",
                                        "CarCamera.ResetShake", "UiSkin.ResetStatics", "LobbyClient.Boot"}));
    EXPECT_EQ(StartupHooks::Names(Stage::AfterSceneLoad),
              (std::vector<std::string>{"GameSettings.Boot", "LaunchMode.Boot"}));
}

TEST_F(GameStartupTest, AStartAsTheApplicationRunsIt) {
    journal.clear();
    GameFlow::Quits = 3;
    Sim::Tick = 99;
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
    Frames(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"Awake", "Start"}));

    Application::RaiseQuitting();
    EXPECT_FALSE(PerfMode::Lite) << "restored at quit";
}

// A run can end without SceneManager::Shutdown (exit called on the way, or an error path that skips
// it). The arena's bodies, colliders and meshes must then not be torn down by static destructors
// into statics that are gone already: the sanitizer build turns such a fault into a failed exit.
TEST_F(GameStartupTest, LeavingWithALoadedArenaAndNoShutdownEndsCleanly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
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
