/*
 * Checks how a match is entered and left through the static GameFlow. The scene change asked for
 * lands on the next frame and not inside the call, so the tests that look at the active scene or
 * its objects run one frame first. The surroundings of a quit are replaced by callbacks that write
 * into one list, which lets the order of the calls be compared as well as their presence.
 */
#include "Runtime/Match/GameFlow.h"

#include "Tests/Runtime/Match/ServiceTest.h"

namespace {
using GameFlowTest = ServiceTest;
using Mode = GameFlow::Mode;
} // namespace

TEST_F(GameFlowTest, LoadArenaStoresModeAndClampedTeamSize) {
    SceneManager::RegisterBuilder(GameFlow::ArenaScene, [](Scene&) {});
    // Sizes are held between 1 and 2: 5 is stored as 2, while 0 and -3 both become 1.
    struct Case {
        Mode mode;
        int asked, stored;
    } cases[] = {{Mode::FreePlay, 5, 2},
                 {Mode::OneVsBot, 0, 1},
                 {Mode::OneVsBot, -3, 1},
                 {Mode::FreePlay, 1, 1},
                 {Mode::OneVsBot, 2, 2}};
    int loads = 0;
    for (const Case& c : cases) {
        // Set again for each case, so that every load has a pause and a slow factor of 0.25 to
        // clear.
        GameTime::Hold("pause", true);
        GameTime::SetSlow(0.25f);
        auto op = GameFlow::LoadArena(c.mode, c.asked);
        EXPECT_EQ(GameFlow::Next, c.mode);
        EXPECT_EQ(GameFlow::TeamSize, c.stored) << "asked " << c.asked;
        EXPECT_EQ(GameFlow::ArenaLoads, ++loads);
        EXPECT_FALSE(GameTime::Paused());
        EXPECT_FLOAT_EQ(GameTime::Slow(), 1.0f);
        EXPECT_FALSE(op->IsDone()) << "the caller may still hold it";
        Frames(1);
        EXPECT_TRUE(op->IsDone());
        EXPECT_EQ(SceneManager::ActiveScene()->Name(), "Arena");
    }
    GameFlow::ResetStatics();
    EXPECT_EQ(GameFlow::ArenaLoads, 0);
    EXPECT_EQ(GameFlow::TeamSize, 1);
    EXPECT_EQ(GameFlow::Next, Mode::OneVsBot);
}

TEST_F(GameFlowTest, QuitToLobbyRestartsInPlaceWithoutALobbyOrDuringALabRun) {
    std::vector<std::string> calls;
    GameFlow::StopNet = [&](const std::string& why) { calls.push_back("stop: " + why); };
    GameFlow::LeaveLobby = [&] { calls.push_back("leave"); };
    GameFlow::RestartMatch = [&] { calls.push_back("restart"); };
    bool lab = false;
    GameFlow::LabRunning = [&] { return lab; };
    // The case without a lobby has to come first, because nothing in the loop takes the scene
    // builder out again once a later case has registered it.
    struct Case {
        bool lobbyBuilt, lab;
        const char* line;
    } cases[] = {
        {false, false, "FLOW quit to lobby: no Lobby scene in the build, new match instead"},
        {true, true, "FLOW quit to lobby: lab run, new match instead"},
        {true, false, nullptr},
    };
    int quits = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line ? c.line : "to the lobby");
        if (c.lobbyBuilt)
            SceneManager::RegisterBuilder(GameFlow::LobbyScene,
                                          [](Scene&) { GameObject::Create("lobby thing"); });
        lab = c.lab;
        calls.clear();
        GameTime::Hold("pause", true);
        LogCapture log;
        GameFlow::QuitToLobby();
        EXPECT_EQ(GameFlow::Quits, ++quits);
        EXPECT_FALSE(GameTime::Paused());
        Frames(1);
        if (c.line) {
            ASSERT_EQ(log.lines.size(), 1u);
            EXPECT_EQ(log.lines[0].text, c.line);
            EXPECT_EQ(calls, (std::vector<std::string>{"stop: left the match", "leave", "restart"}));
            EXPECT_EQ(GameObject::Find("lobby thing"), nullptr);
        } else {
            EXPECT_TRUE(log.lines.empty());
            EXPECT_EQ(calls, (std::vector<std::string>{"stop: left the match", "leave"}));
            EXPECT_NE(GameObject::Find("lobby thing"), nullptr);
        }
    }
}

// This test assigns no callbacks and registers no lobby, so the quit has to cope with that and
// still be counted and logged once.
TEST_F(GameFlowTest, QuitWithNothingToReachStillRestartsSafely) {
    LogCapture log;
    GameFlow::QuitToLobby();
    EXPECT_EQ(GameFlow::Quits, 1);
    EXPECT_EQ(log.Count(LogLevel::Info), 1);
}
