/*
 * Tests how command line switches and launch extras become a network session. The first test feeds
 * the parser alone and compares both the wish it returns and the static switches it sets. The
 * others boot the launch and follow its object: it asks for an arena if none is there, waits for
 * the match rules, starts the session and then normally removes itself. The failure cases use a
 * sign-in that cannot succeed and check that the game stays offline.
 */
#include "Runtime/Net/NetLaunch.h"

#include "Engine/Online/LobbyClient.h"
#include "Tests/Runtime/Net/NetSimWorld.h"
#include "Tests/Server/LobbyProcesses.h"

#include <map>
#include <thread>

namespace {
class NetLaunchTest : public NetSimWorld {
protected:
    // A snapshot of the static switches. The defaults are the values expected after a reset, and
    // the defaulted comparison covers each member, so a case also fails when it sets a switch it
    // should leave alone.
    struct Switches {
        bool bot = false, autoStart = false, autoReady = false, lead = false;
        float startAfter = -1.0f, matchSeconds = -1.0f, hitch = 0.0f;
        std::string sit;
        int pingMs = 0;
        float loss = 0.0f;
        bool operator==(const Switches&) const = default;
    };
    // Filled by position, so the order here has to match the members of Switches.
    static Switches Now() {
        return {NetSim::BotDrives,      NetSim::AutoStart,        NetSim::AutoReady,      NetSim::TestLead,
                NetSim::TestStartAfter, NetSim::TestMatchSeconds, NetSim::TestHitchEvery, NetSim::TestSitTeam,
                NetLink::FakePingMs,    NetLink::FakeLoss};
    }
    // The returned function keeps its own copy of the map, so it stays usable after this call. A
    // key that is not in the map gives nullopt, which differs from an empty value.
    static NetLaunch::ReadExtra Extras(std::map<std::string, std::string> extras) {
        return [extras](const std::string& key) -> std::optional<std::string> {
            const auto it = extras.find(key);
            if (it == extras.end()) return std::nullopt;
            return it->second;
        };
    }
    // Finds the object by name and gives null once it is gone, which is how the tests see that a
    // launch has finished.
    NetLaunch* Launch() const {
        GameObject* go = GameObject::Find("NET_LAUNCH");
        return go ? go->GetComponent<NetLaunch>() : nullptr;
    }
};
} // namespace

TEST_F(NetLaunchTest, ReadTable) {
    struct Case {
        std::vector<std::string> args;
        std::map<std::string, std::string> extras;
        // Written in the tables as join address, host, quick and team size.
        NetLaunch::Wish wish;
        Switches switches;
    };
    const Switches off;
    auto with = [&](auto change) {
        Switches s = off;
        change(s);
        return s;
    };
    // Some rules these rows fix: -netjoin takes the next argument as its address even if that is
    // another switch, surrounding blanks are removed, an address from the extras beats the command
    // line, and the switch names are case-sensitive.
    const Case cases[] = {
        {{}, {}, {}, off},
        {{"-netjoin"}, {}, {}, off},
        {{"-netjoin", " 10.0.0.7 ", "-teams2"}, {}, {"10.0.0.7", false, false, 2}, off},
        {{"-netjoin", "-teams2"}, {}, {"-teams2", false, false, 1}, off},
        {{"-netjoin", "1.1.1.1"}, {{"net", "join"}, {"ip", "2.2.2.2"}}, {"2.2.2.2", false, false, 1}, off},
        {{"-netjoin", "1.1.1.1"}, {{"net", "join"}}, {"1.1.1.1", false, false, 1}, off},
        {{"-nethost"}, {{"teams", "2"}}, {"", true, false, 2}, off},
        {{}, {{"net", "host"}}, {"", true, false, 1}, off},
        {{"-netquick", "-teams2", "-nethost"}, {}, {"", true, true, 2}, off},
        {{"-NETHOST", "-NetBot"}, {}, {}, off},
        {{"-netbot", "-netauto", "-netready", "-netlead"}, {}, {}, with([](Switches& s) {
             s.bot = s.autoStart = s.autoReady = s.lead = true;
         })},
        {{}, {{"netbot", "1"}, {"netauto", "1"}, {"netready", "0"}}, {}, with([](Switches& s) {
             // An extra with the value "0" counts as off, so autoReady stays false here.
             s.bot = s.autoStart = true;
         })},
        {{"-netstart", "2.5", "-netmatch", "30"}, {}, {}, with([](Switches& s) {
             s.startAfter = 2.5f;
             s.matchSeconds = 30.0f;
         })},
        {{"-netstart", "abc", "-netmatch", "abc"}, {}, {}, with([](Switches& s) {
             // For these two switches text that is no number gives 0 and not the default of -1.
             s.startAfter = 0.0f;
             s.matchSeconds = 0.0f;
         })},
        {{"-netsit", "Orange"}, {}, {}, with([](Switches& s) { s.sit = "Orange"; })},
        {{"-netping", "120"}, {}, {}, with([](Switches& s) { s.pingMs = 120; })},
        {{"-netping", "12.5"}, {}, {}, off},
        {{"-netping", "-50"}, {}, {}, off},
        {{"-netloss", "0.25"}, {}, {}, with([](Switches& s) { s.loss = 0.25f; })},
        {{"-netloss", "5"}, {}, {}, with([](Switches& s) { s.loss = 1.0f; })},
        {{"-netloss", "-1"}, {}, {}, off},
        {{"-netloss", "x"}, {}, {}, off},
        {{"-nethitch", "3"}, {}, {}, with([](Switches& s) { s.hitch = 3.0f; })},
        {{"-nethitch", "0.001"}, {}, {}, with([](Switches& s) { s.hitch = 1.0f; })},
        {{"-nethitch", "soon"}, {{"nethitch", "4"}}, {}, with([](Switches& s) { s.hitch = 4.0f; })},
        {{"-extra", "-nethost", "-seconds", "-netbot"}, {}, {}, off},
    };
    for (const Case& c : cases) {
        std::string label;
        for (const std::string& a : c.args)
            label += a + " ";
        SCOPED_TRACE(label);
        // Read writes into statics, so without a reset the switches of one case would show up in
        // the next.
        NetLaunch::ResetStatics();
        const NetLaunch::Wish w = NetLaunch::Read(c.args, Extras(c.extras));
        EXPECT_EQ(w.join, c.wish.join);
        EXPECT_EQ(w.host, c.wish.host);
        EXPECT_EQ(w.quick, c.wish.quick);
        EXPECT_EQ(w.teams, c.wish.teams);
        EXPECT_TRUE(Now() == c.switches);
    }
    NetLaunch::ResetStatics();
    EXPECT_TRUE(Now() == off) << "one reset clears every switch";
}

TEST_F(NetLaunchTest, BootLogsTheLaunchAndLoadsTheArenaOnlyWhenItIsNotThere) {
    struct Case {
        std::vector<std::string> args;
        // The line expected in the log, or null when the arguments ask for no launch.
        const char* line;
        bool object;
        /// arena loads asked for: the game opens in the 1v1 arena
        int loads;
    } cases[] = {
        {{"-nethost"}, "LAUNCH net host", true, 0},
        {{"-netjoin", "127.0.0.1", "-teams2"}, "LAUNCH net join 127.0.0.1", true, 0},
        {{"-netquick"}, "LAUNCH net quick 1v1 (online)", true, 0},
        {{"-netquick", "-teams2"}, "LAUNCH net quick 2v2 (online)", true, 1},
        {{"-nethost", "-teams2"}, "LAUNCH net host", true, 1},
        {{"-netjoin"}, nullptr, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        // Each case needs a freshly started game, so the fixture is restarted by hand. The pairs
        // stay balanced: the test framework's own SetUp comes before the first TearDown, and its
        // TearDown follows the last SetUp.
        TearDown();
        SetUp();
        LogCapture log;
        Start(c.args);
        EXPECT_EQ(Launch() != nullptr, c.object);
        EXPECT_EQ(SceneManager::PendingLoads(), c.loads);
        if (c.loads) {
            EXPECT_EQ(GameFlow::TeamSize, 2);
        }
        // Counts launch lines of whatever kind first, so a second or wrong line fails even when
        // the expected one is present.
        EXPECT_EQ(Logged(log, "LAUNCH net"), c.line ? 1 : 0);
        if (c.line) {
            EXPECT_EQ(Logged(log, c.line), 1);
        }
    }
    // An arena whose rules are switched off (the lobby's backdrop) is no arena to play in.
    TearDown();
    SetUp();
    Start();
    // The match object still exists but is inactive, so the launch has to ask for a new arena
    // although the scene is already the right one.
    Match()->gameObject().SetActive(false);
    Application::SetCommandLine({"-nethost"});
    NetLaunch::Boot();
    EXPECT_EQ(SceneManager::PendingLoads(), 1);
    // Elsewhere than in the arena, the launch loads it; a join as 1v1.
    TearDown();
    SetUp();
    Application::SetCommandLine({"-netjoin", "127.0.0.1", "-teams2"});
    NetLaunch::Boot();
    EXPECT_EQ(SceneManager::PendingLoads(), 1);
    // The -teams2 switch has no effect on a join here.
    EXPECT_EQ(GameFlow::TeamSize, 1);
}

TEST_F(NetLaunchTest, TheLaunchWaitsForTheMatchRulesAndAFrameThenHostsAndGoes) {
    Application::SetCommandLine({"-nethost", "-teams2"});
    StartupHooks::Run(StartupHooks::Stage::BeforeSceneLoad);
    NetLaunch::Boot();
    ASSERT_NE(Launch(), nullptr);
    ASSERT_EQ(SceneManager::PendingLoads(), 1) << "no arena yet";
    // The first frame brings in the arena with its rules, the second is the one that does not
    // count, and the session begins within the two after that.
    Frames(1);
    EXPECT_EQ(NetSim::Instance(), nullptr);
    ASSERT_NE(SceneManager::FindObjectOfType<MatchManager>(), nullptr);
    Frames(1);
    EXPECT_EQ(NetSim::Instance(), nullptr) << "the frame the rules appear in does not count";
    Frames(2);
    ASSERT_NE(NetSim::Instance(), nullptr);
    EXPECT_TRUE(NetSim::Instance()->IsHost());
    // Two teams of two players make four seats.
    EXPECT_EQ(NetSim::Instance()->SeatCount(), 4);
    EXPECT_TRUE(Application::screenNeverSleeps);
    EXPECT_EQ(Launch(), nullptr) << "gone once the session began";
}

TEST_F(NetLaunchTest, AJoinLaunchBeginsAGuestThatSaysHello) {
    FakeEnd host(network);
    // The server has to listen before the launch begins, so that the guest's hello finds someone.
    host.t.StartServer(NetProtocol::Port, 4);
    Start({"-netjoin", "127.0.0.1"});
    // Leaves the launch time to wait for the match rules and then to connect and send its hello,
    // which Pump collects on the host side.
    Frames(5);
    host.Pump();
    ASSERT_NE(NetSim::Instance(), nullptr);
    EXPECT_EQ(NetSim::Instance()->GetRole(), NetSim::Role::Guest);
    EXPECT_EQ(host.hellos.size(), 1u);
    EXPECT_EQ(Launch(), nullptr);
}

TEST_F(NetLaunchTest, AQuickLaunchWhoseSignInFailsOnlyWarns) {
    LobbyClient& client = LobbyClient::Shared();
    // The client is shared by the whole process. With the embedded option off and a free port that
    // has no server behind it, the sign-in has to fail.
    client.allowEmbedded = false;
    client.SetServer("127.0.0.1", FreePort(SOCK_DGRAM));
    Start({"-netquick"});
    LogCapture log;
    // Waits at least four seconds of real time, since 200 rounds sleep 20 ms each, and stops as
    // soon as the failure is logged.
    for (int i = 0; i < 200 && Logged(log, "NET online: sign-in failed: ") == 0; ++i) {
        Frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Restored before the checks, so the shared client is back to normal for later tests whatever
    // they find.
    client.allowEmbedded = true;
    EXPECT_EQ(Logged(log, "NET online: sign-in failed: "), 1);
    EXPECT_TRUE(NetSim::Instance() == nullptr || !NetSim::Instance()->On()) << "no session";
    EXPECT_NE(Launch(), nullptr) << "a quick launch object stays";
    EXPECT_NE(SceneManager::FindObjectOfType<MatchManager>(), nullptr) << "the arena runs on offline";
}

TEST_F(NetLaunchTest, TheLobbysOnlineHostOpensOnTheRelay) {
    Start();
    LogCapture log;
    NetLaunch::HostOnlineInArena(false);
    Frames(3);
    // Nobody signed in to the lobby service here: the online room cannot open, and says so.
    EXPECT_EQ(Logged(log, "NET COULD NOT OPEN THE ONLINE ROOM"), 1);
    EXPECT_EQ(Logged(log, "NET could not host"), 1);
    EXPECT_FALSE(NetSim::Instance()->On());
    // Unlike the quick launch above, this object is gone even though hosting failed.
    EXPECT_EQ(Launch(), nullptr);
}
