/*
 * Checks how command line extras select a launch mode and how that mode gets a bot match going.
 * Boot reads the mode, sets the team size and, for a mode it knows, leaves a LAUNCH_MODE object
 * that waits over several frames for the match to appear. The hooks MatchFound, HideTouch and
 * StartBotMatch are replaced by lambdas, so the tests can see when and in which order they are
 * called.
 */
#include "Runtime/Match/LaunchMode.h"

#include "Tests/Runtime/Match/ServiceTest.h"

namespace {
class LaunchModeTest : public ServiceTest {
protected:
    /// An arena holding a "MATCH" object, which LaunchMode::MatchFound reports as the match rules.
    static void ArenaWithMatch() {
        SceneManager::RegisterBuilder(GameFlow::ArenaScene, [](Scene&) { GameObject::Create("MATCH"); });
        LaunchMode::MatchFound = [] { return GameObject::Find("MATCH") != nullptr; };
    }
};
} // namespace

TEST_F(LaunchModeTest, ExtrasComeFromTheCommandLineAndAbsentOnesAreSilent) {
    LogCapture log;
    Application::SetCommandLine({"-headless", "-extra", "gfx=lite", "-extra", "mode=oldvsnew", "-extra",
                                 "gfx=full", "-extra", "empty="});
    EXPECT_EQ(LaunchMode::ReadExtra("gfx"), "full") << "the last one wins";
    EXPECT_EQ(LaunchMode::ReadExtra("mode"), "oldvsnew");
    EXPECT_EQ(LaunchMode::ReadExtra("empty"), "");
    // An absent key gives nullopt, while "empty=" above gives an empty string; callers can tell
    // the two apart.
    EXPECT_EQ(LaunchMode::ReadExtra("net"), std::nullopt);
    EXPECT_TRUE(log.lines.empty());
    Application::SetCommandLine({"-extra", "novalue", "-extra"});
    // One warning for "novalue", which has no equals sign, and one for the last -extra, which has
    // nothing after it. Both are logged before any ReadExtra call.
    EXPECT_EQ(log.Count(LogLevel::Warning), 2);
    EXPECT_EQ(LaunchMode::ReadExtra("novalue"), std::nullopt);
}

TEST_F(LaunchModeTest, BootIgnoresModesItDoesNotKnow) {
    for (const char* mode : {"", "sandbox"}) {
        // The empty mode stands for a launch with no extras at all, which must not even log a
        // line.
        Application::SetCommandLine(*mode ? std::vector<std::string>{"-extra", std::string("mode=") + mode}
                                          : std::vector<std::string>{});
        LogCapture log;
        LaunchMode::Boot();
        EXPECT_EQ(LaunchMode::Mode, mode);
        EXPECT_EQ(log.lines.size(), *mode ? 1u : 0u);
        if (*mode) {
            EXPECT_EQ(log.lines[0].text, "LAUNCH mode=sandbox");
        }
        EXPECT_EQ(GameObject::Find("LAUNCH_MODE"), nullptr);
        EXPECT_EQ(SceneManager::PendingLoads(), 0);
    }
}

TEST_F(LaunchModeTest, BotMatchesStartOneFrameAfterTheMatchAppears) {
    struct Case {
        const char* mode;
        int teamSize;
        bool oldBot;
    } cases[] = {{"oldvsnew", 1, true}, {"bots2v2", 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // The scenes are torn down for each case, or the LAUNCH_MODE object and arena of the
        // previous one would still be found.
        SceneManager::Shutdown();
        Fresh();
        ArenaWithMatch();
        std::vector<std::string> calls;
        LaunchMode::HideTouch = [&] { calls.push_back("hide touch"); };
        LaunchMode::StartBotMatch = [&](bool oldBot) { calls.push_back(oldBot ? "old bot" : "new bots"); };
        Application::SetCommandLine({"-extra", std::string("mode=") + c.mode});
        LogCapture log;
        LaunchMode::Boot();
        GameObject* launch = GameObject::Find("LAUNCH_MODE");
        ASSERT_NE(launch, nullptr);
        // It has to live in the persistent scene to outlast the change to the arena scene.
        EXPECT_EQ(&launch->GetScene(), &SceneManager::Persistent());
        EXPECT_EQ(GameFlow::TeamSize, c.teamSize);
        Frames(1); // the arena activates at the end of this frame
        EXPECT_TRUE(calls.empty());
        Frames(1); // found
        EXPECT_TRUE(calls.empty());
        Frames(1); // one frame later
        EXPECT_EQ(calls, (std::vector<std::string>{"hide touch", c.oldBot ? "old bot" : "new bots"}));
        EXPECT_TRUE(Application::screenNeverSleeps);
        EXPECT_EQ(log.lines.back().text, "LAUNCH old bot (orange) vs new bot (blue): match started");
        Frames(3);
        // The object stays alive after the start, so the extra frames show that it does not start
        // the match a second time.
        EXPECT_EQ(calls.size(), 2u) << "once";
        EXPECT_EQ(GameObject::Find("LAUNCH_MODE"), launch);
    }
}

TEST_F(LaunchModeTest, AnArenaAlreadyUpIsLoadedAgainOnlyForAnotherTeamSize) {
    struct Case {
        const char* mode;
        int loads, teamSize;
    } cases[] = {{"oldvsnew", 0, 1}, {"bots2v2", 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        SceneManager::Shutdown();
        Fresh();
        ArenaWithMatch();
        SceneManager::LoadScene(GameFlow::ArenaScene); // the first scene, made for one a side
        Application::SetCommandLine({"-extra", std::string("mode=") + c.mode});
        LaunchMode::Boot();
        // Checked before any frame runs, so a requested load is still pending. The arena stands
        // for one a side: "oldvsnew" wants 1 and keeps it, "bots2v2" wants 2 and needs one load.
        EXPECT_EQ(SceneManager::PendingLoads(), c.loads);
        EXPECT_EQ(GameFlow::ArenaLoads, c.loads);
        EXPECT_EQ(GameFlow::TeamSize, c.teamSize);
    }
}
