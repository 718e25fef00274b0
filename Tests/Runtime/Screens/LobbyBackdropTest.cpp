// The live arena behind the lobby: when it loads, what it keeps, and a lobby that goes while it loads.
#include "Engine/Core/GameObject.h"
#include "Engine/Render/Camera.h"
#include "Engine/Render/Light.h"
#include "Runtime/Match/CarController.h"
#include "Tests/Runtime/Screens/LobbyFixture.h"

namespace {
/// Runs fn once, late in the next frame: after the lobby's first Start and Update, before the frame's
/// deletions and queued loads.
void LateInNextFrame(std::function<void()> fn) {
    static int hook = 0;
    hook = FrameLoop::AddHook(FrameLoop::Stage::Render, [fn = std::move(fn)](float) {
        FrameLoop::RemoveHook(hook);
        fn();
    });
}
} // namespace

TEST_F(LobbyTest, TheBackdropKeepsOnlyArenaPadsCrowdAndLightingAndTakesTheStageCamera) {
    GameFlow::BootShown = true;
    Open();
    ASSERT_TRUE(FramesUntil([] { return LobbyBackdrop::Ready(); }));
    EXPECT_FALSE(LobbyBackdrop::Loading());
    Scene* arena = SceneManager::GetSceneByName(GameFlow::ArenaScene);
    ASSERT_NE(arena, nullptr);
    EXPECT_EQ(SceneManager::ActiveScene(), arena);
    std::vector<std::string> active;
    for (GameObject* root : arena->RootObjects())
        if (root->ActiveSelf()) active.push_back(root->Name());
    EXPECT_EQ(active, (std::vector<std::string>{"ARENA", "BOOST_PADS", "CROWD", "LIGHTING"}));
    // Nothing of the match is live: no car, no match rules, no second camera.
    EXPECT_TRUE(SceneManager::FindObjectsOfType<CarController>().empty());
    EXPECT_EQ(SceneManager::FindObjectOfType<MatchManager>(), nullptr);
    LobbyStage* stage = SceneManager::FindObjectOfType<LobbyStage>();
    EXPECT_EQ(Camera::main(), stage->cam.Get());
    EXPECT_EQ(stage->cam->fieldOfView, LobbyBackdrop::HeroFov);
    EXPECT_EQ(stage->camMain, LobbyBackdrop::HeroCam);
    EXPECT_FALSE(GameObject::Find("Key Light")->GetComponent<Light>()->Enabled());
}

TEST_F(LobbyTest, StripSwitchesOffExactlyTheRootsNotKept) {
    Scene& scene = SceneManager::CreateScene("Strip");
    const char* names[] = {"ARENA", "MATCH", "BOOST_PADS", "Car_Blue", "CROWD", "LIGHTING", "Main Camera"};
    for (const char* n : names)
        GameObject::Create(n, scene);
    GameObject* child = GameObject::Create("child", scene);
    child->transform().SetParent(&GameObject::Find("MATCH")->transform());
    LobbyBackdrop::Strip(scene);
    std::vector<std::string> on, off;
    for (GameObject* root : scene.RootObjects())
        (root->ActiveSelf() ? on : off).push_back(root->Name());
    EXPECT_EQ(on, (std::vector<std::string>{"ARENA", "BOOST_PADS", "CROWD", "LIGHTING"}));
    EXPECT_EQ(off, (std::vector<std::string>{"MATCH", "Car_Blue", "Main Camera"}));
    EXPECT_TRUE(child->ActiveSelf()); // only roots are switched
}

TEST_F(LobbyTest, AMatchLoadBeforeTheLobbysFirstFrameStartsNoBackdrop) {
    Open();
    GameFlow::LoadArena(GameFlow::Mode::OneVsBot, 1);
    ASSERT_TRUE(FramesUntil(InMatch));
    Frames(2, Dt);
    EXPECT_EQ(ScenesNamed(GameFlow::ArenaScene), 1);
    EXPECT_EQ(SceneManager::FindObjectOfType<MatchManager>()->CurrentPhase(), MatchManager::Phase::Countdown);
}

TEST_F(LobbyTest, ABackdropThatArrivesAfterItsLobbyWentLeavesNothingBehind) {
    GameFlow::BootShown = true;
    Open();
    LateInNextFrame([] {
        ASSERT_TRUE(LobbyBackdrop::Loading());
        SceneManager::UnloadScene(*SceneManager::GetSceneByName(GameFlow::LobbyScene));
    });
    Frames(3, Dt);
    EXPECT_FALSE(LobbyBackdrop::Ready());
    EXPECT_FALSE(LobbyBackdrop::Loading());
    EXPECT_EQ(SceneManager::GetSceneByName(GameFlow::ArenaScene), nullptr);
    EXPECT_EQ(SceneManager::FindObjectOfType<MatchManager>(true), nullptr);
}

// The lobby is replaced by the arena for play while its backdrop load is still queued. The match must
// not take itself for the backdrop (the match would then never start), and the late backdrop must not
// stand beside it.
TEST_F(LobbyTest, AMatchArenaThatReplacesTheLobbyDuringTheBackdropLoadStillPlays) {
    GameFlow::BootShown = true;
    Open();
    LateInNextFrame([] {
        ASSERT_TRUE(LobbyBackdrop::Loading());
        SceneManager::LoadScene(GameFlow::ArenaScene);
    });
    Frames(3, Dt);
    EXPECT_EQ(ScenesNamed(GameFlow::ArenaScene), 1);
    EXPECT_EQ(SceneManager::GetSceneByName(GameFlow::LobbyScene), nullptr);
    MatchManager* match = SceneManager::FindObjectOfType<MatchManager>();
    ASSERT_NE(match, nullptr);
    EXPECT_EQ(match->CurrentPhase(), MatchManager::Phase::Countdown);
    EXPECT_EQ(SceneManager::FindObjectsOfType<CarController>().size(), 2u);
    EXPECT_FALSE(LobbyBackdrop::Loading());
}
