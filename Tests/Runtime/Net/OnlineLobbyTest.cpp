/*
 * Drives OnlineLobby against a lobby server on loopback and checks sign-in, quick match, room
 * codes, leaving and name clipping. Most tests create OnlinePlayer objects, sign them in, and then
 * compare a call's result with the lobby's Status, Code and Busy and sometimes with the captured
 * log. Requests finish only while something pumps, so a check placed before a pump sees the state
 * in between. The last test goes through the game's own startup hooks, shared instance and frame
 * loop instead, and has to put that global state back itself.
 */
#include "Runtime/Net/OnlineLobby.h"

#include "Content/GameStartup.h"
#include "Engine/Core/StartupHooks.h"
#include "Engine/Online/LobbyProtocol.h"
#include "Runtime/Match/GameFlow.h"
#include "Server/EmbeddedLobby.h"
#include "Tests/Runtime/Net/OnlineLobbyWorld.h"

#include <fstream>

TEST_F(OnlineLobbyTest, SignInTable) {
    struct Row {
        const char* name;
        std::vector<std::string> commandLine;
        const char* profile;
        /// a new user, the same as the first one, or none
        enum { Fresh, Same, None } user;
        const char* status;
    };
    // The order matters: the first row creates the id that the Same row must get again, so it has
    // to stay first. The fresh-id rows use the same profile "p" and show that the switch wins over
    // a stored id.
    const std::vector<Row> rows = {
        {"fresh device", {}, "p", Row::Fresh, "SIGNED IN"},
        {"known device", {}, "p", Row::Same, "SIGNED IN"},
        {"fresh-id switch, any case", {"-VBFRESHID"}, "p", Row::Fresh, "SIGNED IN"},
        {"fresh-id extra", {"-extra", "freshid=1"}, "p", Row::Fresh, "SIGNED IN"},
        {"another profile", {}, "q", Row::Fresh, "SIGNED IN"},
    };
    std::string first;
    std::set<std::string> seen;
    for (const Row& row : rows) {
        // Set before the player exists and replaced for each row, so a switch from one row does
        // not reach the next.
        Application::SetCommandLine(row.commandLine);
        auto player = Player(row.profile);
        int calls = 0;
        bool ok = false;
        player->lobby->Login([&](bool r) {
            ok = r;
            ++calls;
        });
        // Nothing has been pumped yet, so Login itself must have set this status before it
        // returned.
        EXPECT_EQ(player->lobby->Status(), "SIGNING IN") << row.name;
        EXPECT_TRUE(player->lobby->Busy()) << row.name;
        ASSERT_TRUE(PumpUntil([&] { return calls > 0; })) << row.name;
        EXPECT_TRUE(ok) << row.name;
        EXPECT_EQ(player->lobby->Status(), row.status) << row.name;
        EXPECT_FALSE(player->lobby->Busy()) << row.name;
        const std::string user = player->lobby->UserId();
        EXPECT_TRUE(LobbyProtocol::IsHexId(user)) << row.name;
        // Filled by the first row only; later rows leave it alone.
        if (first.empty()) first = user;
        if (row.user == Row::Same) {
            EXPECT_EQ(user, first) << row.name;
        }
        if (row.user == Row::Fresh) {
            // insert reports false for an id already in the set, so a Fresh row fails if it
            // repeats the user of an earlier Fresh row.
            EXPECT_TRUE(seen.insert(user).second) << row.name << ": a new user";
        }

        // Once signed in, Login answers at once and asks the server nothing.
        bool again = false;
        // No pump follows, so again can only turn true if the callback runs inside Login.
        player->lobby->Login([&](bool r) { again = r; });
        EXPECT_TRUE(again) << row.name;
        EXPECT_EQ(player->client.Pending(), 0) << row.name;
        // The second Login must not fire the first one's callback again.
        EXPECT_EQ(calls, 1) << row.name;
    }
    EXPECT_TRUE(Logged("NET online: signed in (device id)"));
    for (const auto& l : log.lines)
        for (const std::string& user : seen)
            EXPECT_EQ(l.text.find(user), std::string::npos) << "ids stay out of the log: " << l.text;
}

TEST_F(OnlineLobbyTest, SignInFailures) {
    SilentServer silent;
    // A UDP port number with no lobby server behind it, for the row that expects no connection.
    const std::uint16_t nobody = FreePort(SOCK_DGRAM);
    struct Row {
        const char* name;
        std::uint16_t port;
        bool blockData;
        const char* status;
    };
    // Port 0 makes Player use the fixture's working server, so in the last row the failure comes
    // from storage and not from the network.
    const Row rows[] = {
        {"no server", nobody, false, "SIGN-IN FAILED NoConnection"},
        {"a server that never answers", silent.port, false, "SIGN-IN FAILED TimedOut"},
        {"no place for the device id", 0, true, "NO DEVICE ID StorageFailure"},
    };
    for (const Row& row : rows) {
        if (row.blockData) {
            // A plain file stands where the data folder should be, so no device id file can be
            // created beneath it.
            std::ofstream(data.path / "blocked") << "x";
            Application::SetPersistentDataPath(data.path / "blocked");
        }
        auto player = Player("p", row.port);
        // Replaces the long waits OnlinePlayer sets, so the rows that run into a timeout finish
        // quickly.
        player->client.connectSeconds = 0.3;
        player->client.requestSeconds = 0.3;
        EXPECT_FALSE(player->SignIn()) << row.name;
        EXPECT_EQ(player->lobby->Status(), row.status) << row.name;
        EXPECT_FALSE(player->lobby->Busy()) << row.name;
        EXPECT_TRUE(Logged(std::string("NET online: ") + row.status)) << row.name;
        // Puts the usable folder back after the blocked row; for the other rows it changes
        // nothing.
        Application::SetPersistentDataPath(data.path);
        // Nothing works without a user, and says so.
        EXPECT_FALSE(player->QuickMatch(1).ok);
        EXPECT_EQ(player->lobby->Status(), "NOT SIGNED IN");
    }

    // No SetServer call here, which is what makes Configured false.
    LobbyClient unset;
    OnlineLobby lobby(unset, "p");
    EXPECT_FALSE(lobby.Configured());
    EXPECT_EQ(lobby.Status(), "ONLINE IS NOT SET UP IN THIS BUILD");
    // Starts as true, so the false below proves the callback ran, and ran before Login returned.
    bool ok = true;
    lobby.Login([&](bool r) { ok = r; });
    EXPECT_FALSE(ok);
    EXPECT_EQ(lobby.Status(), "ONLINE IS NOT SET UP IN THIS BUILD");
}

TEST_F(OnlineLobbyTest, TwoPlayersMeetByQuickMatch) {
    auto a = Player("a"), b = Player("b"), c = Player("c");
    ASSERT_TRUE(a->SignIn() && b->SignIn() && c->SignIn());

    // The text depends on the role: a host gets its room code, a guest the host's user id.
    const auto hostA = a->QuickMatch(1);
    EXPECT_TRUE(hostA.ok);
    EXPECT_TRUE(hostA.hosting);
    EXPECT_TRUE(LobbyProtocol::IsRoomCode(hostA.text));
    EXPECT_EQ(a->lobby->Code(), hostA.text);
    EXPECT_EQ(a->lobby->Status(), "ROOM " + hostA.text);
    EXPECT_TRUE(Logged("NET online: quick 1v1: nobody waiting, opening a game"));
    EXPECT_TRUE(Logged("NET online: room " + hostA.text + " open (1v1, quick)"));

    const auto joinB = b->QuickMatch(1);
    EXPECT_TRUE(joinB.ok);
    EXPECT_FALSE(joinB.hosting);
    EXPECT_EQ(joinB.text, a->lobby->UserId()) << "a guest gets the host's id to connect to";
    EXPECT_EQ(b->lobby->Status(), "IN ROOM " + hostA.text);
    EXPECT_TRUE(Logged("NET online: quick 1v1: a game is waiting (room " + hostA.text + "), joining"));
    EXPECT_TRUE(Logged("NET online: joined room " + hostA.text));

    // The 1v1 room is full now, and a 2v2 search never sees it.
    const auto hostC = c->QuickMatch(1);
    EXPECT_TRUE(hostC.ok && hostC.hosting);
    EXPECT_NE(hostC.text, hostA.text);
    // b has not left a's 1v1 room when it searches here, and still ends up hosting a room of its
    // own.
    const auto twos = b->QuickMatch(2);
    EXPECT_TRUE(twos.ok && twos.hosting);
    EXPECT_TRUE(Logged("NET online: room " + twos.text + " open (2v2, quick)"));
}

TEST_F(OnlineLobbyTest, MergeOrderFollowsTheUserIds) {
    auto a = Player("a"), b = Player("b");
    ASSERT_TRUE(a->SignIn() && b->SignIn());
    ASSERT_TRUE(a->Host(1, true).first);
    ASSERT_TRUE(b->Host(1, true).first);
    // Plain string order of the ids decides who is earlier. Ids differ from run to run, so the
    // test works out the roles instead of assuming that a comes first.
    OnlinePlayer* earlier = a->lobby->UserId() < b->lobby->UserId() ? a.get() : b.get();
    OnlinePlayer* later = earlier == a.get() ? b.get() : a.get();
    const std::string statusBefore = later->lobby->Status();
    EXPECT_EQ(later->Older(1), earlier->lobby->Code());
    // Only the later host is told of the other room. If both were, each could leave its own room
    // for the other's and the two would miss each other.
    EXPECT_EQ(earlier->Older(1), std::nullopt);
    EXPECT_EQ(later->lobby->Status(), statusBefore) << "the merge search changes no status";
    EXPECT_FALSE(later->lobby->Busy());
    EXPECT_EQ(later->Older(2), std::nullopt) << "only rooms of the same team size";
}

TEST_F(OnlineLobbyTest, JoinCodeTable) {
    // twin uses the profile "host" too and so signs in as the same user, which the own-room row
    // needs.
    auto host = Player("host"), guest = Player("guest"), third = Player("third"), twin = Player("host");
    ASSERT_TRUE(host->SignIn() && guest->SignIn() && third->SignIn() && twin->SignIn());
    const auto [opened, code] = host->Host(1, false);
    ASSERT_TRUE(opened);
    EXPECT_TRUE(Logged("NET online: room " + code + " open (1v1, code)"));
    const auto [ownOpened, ownCode] = third->Host(1, false);
    ASSERT_TRUE(ownOpened);
    // Any well-formed code other than the host's will do: 100000, or 100001 if the host happened
    // to draw 100000.
    const std::string unknown = code == "100000" ? "100001" : "100000";

    struct Row {
        const char* name;
        OnlinePlayer* who;
        std::string typed;
        bool ok;
        std::string status;
    };
    // Rows build on each other. The guest's join in "spaces around" takes the second and last
    // place of the 1v1 room, and that is what makes the "full" row fail.
    const std::vector<Row> rows = {
        {"five digits", third.get(), "12345", false, "A ROOM CODE IS SIX DIGITS"},
        {"not digits", third.get(), "12345a", false, "A ROOM CODE IS SIX DIGITS"},
        {"seven digits", third.get(), "1234567", false, "A ROOM CODE IS SIX DIGITS"},
        {"same identity", twin.get(), code, false, "THAT IS YOUR OWN ROOM"},
        {"spaces around", guest.get(), " " + code + " ", true, "IN ROOM " + code},
        {"full", third.get(), code, false, "THAT ROOM IS FULL"},
        {"unknown", guest.get(), unknown, false, "NO ROOM WITH CODE " + unknown},
    };
    for (const Row& row : rows) {
        const auto [ok, text] = row.who->Join(row.typed);
        EXPECT_EQ(ok, row.ok) << row.name;
        EXPECT_EQ(row.who->lobby->Status(), row.status) << row.name;
        EXPECT_FALSE(row.who->lobby->Busy()) << row.name;
        if (row.ok) {
            // A successful join hands back the host's user id, not the code that was typed.
            EXPECT_EQ(text, host->lobby->UserId()) << row.name;
        }
        // Picks out the malformed codes by their expected status. These rows come before the one
        // where third tries a real code, so its own room must still be open.
        if (row.status == "A ROOM CODE IS SIX DIGITS") {
            EXPECT_EQ(third->lobby->Code(), ownCode) << row.name << ": refused before leaving the own room";
        }
    }
}

TEST_F(OnlineLobbyTest, CodesFromOtherClientsAreChecked) {
    // A client of its own making labels a quick room with a code that is no room code.
    LobbyClient rogue;
    rogue.SetServer("127.0.0.1", server.port);
    DeviceIdStore device("rogue");
    device.Create("x");
    bool ready = false;
    // Each step needs the result of the one before: the token creates the user, the user opens the
    // lobby, and the lobby id takes the attributes. The code has six characters, so a check of the
    // length alone would let it through.
    rogue.Login(*device.Read(), "R", [&](OnlineResult, const std::string&, const std::string& token) {
        rogue.CreateUser(token, [&](OnlineResult, const std::string&) {
            rogue.CreateLobby(OnlineLobby::Bucket, 2, [&](OnlineResult, const std::string& id) {
                rogue.UpdateLobby(id, {{"CODE", "12345x"}, {"MODE", "QUICK"}, {"TEAMS", "1"}}, {},
                                  [&](OnlineResult r) { ready = r == OnlineResult::Success; });
            });
        });
    });
    // The nested callbacks run during this pump and write to ready, so it has to come before the
    // test goes on.
    ASSERT_TRUE(PumpUntil([&] { return ready; }));

    auto a = Player("a");
    ASSERT_TRUE(a->SignIn());
    const auto q = a->QuickMatch(1);
    EXPECT_TRUE(q.ok && q.hosting) << "the bad room counts as nobody waiting";
    auto b = Player("b");
    ASSERT_TRUE(b->SignIn());
    ASSERT_TRUE(b->Host(1, true).first);
    // Whether b should see a's room depends on the id order, so both outcomes are covered. In
    // neither may the odd code come back.
    const bool bLater = b->lobby->UserId() > a->lobby->UserId();
    EXPECT_EQ(b->Older(1), bLater ? std::optional<std::string>(q.text) : std::nullopt);
    for (const auto& l : log.lines)
        EXPECT_EQ(l.text.find("12345x"), std::string::npos) << l.text;
}

TEST_F(OnlineLobbyTest, LeavingWhileARoomOpensDropsIt) {
    auto a = Player("a"), b = Player("b");
    ASSERT_TRUE(a->SignIn() && b->SignIn());
    int calls = 0;
    // Starts as true so that the false below has to come from the callback.
    bool ok = true;
    a->lobby->HostRoom(1, true, [&](bool r, const std::string&) {
        ok = r;
        ++calls;
    });
    // Called before any pump, while the answer to HostRoom is still outstanding. The callback must
    // still come, as a failure, or a caller would wait for it forever.
    a->lobby->Leave();
    ASSERT_TRUE(PumpUntil([&] { return calls > 0; }));
    EXPECT_FALSE(ok);
    EXPECT_FALSE(a->lobby->Busy());
    EXPECT_EQ(a->lobby->Code(), "");
    // The room made in between was ended, so nobody finds it.
    PumpUntil([] { return false; }, 0.1);
    // The short pump before this gives the request that ends the room time to reach the server;
    // without it the search could run too early.
    EXPECT_EQ(b->Older(1), std::nullopt);
    const auto q = b->QuickMatch(1);
    EXPECT_TRUE(q.ok && q.hosting);
}

TEST_F(OnlineLobbyTest, LeaveEndsTheOwnRoomOrLeavesTheJoinedOne) {
    auto a = Player("a"), b = Player("b"), c = Player("c");
    ASSERT_TRUE(a->SignIn() && b->SignIn() && c->SignIn());
    // Sets a code without opening a room, so Leave has only local state to clear.
    a->lobby->SetCode("999999");
    a->lobby->Leave();
    EXPECT_EQ(a->lobby->Code(), "") << "with no room, only the code goes";

    const auto [opened, code] = a->Host(1, false);
    ASSERT_TRUE(opened);
    ASSERT_TRUE(b->Join(code).first);
    // a and b fill the 1v1 room. The same call succeeds below once b has left, which shows the
    // place was given back.
    EXPECT_FALSE(c->Join(code).first);
    b->lobby->Leave();
    EXPECT_EQ(b->lobby->Code(), "");
    EXPECT_EQ(b->lobby->Status(), "IN ROOM " + code) << "Leave changes no status";
    EXPECT_TRUE(c->Join(code).first) << "the guest's slot came free";
    // The owner's Leave ends the room itself, so the code stops working although c was still in
    // it.
    a->lobby->Leave();
    EXPECT_FALSE(b->Join(code).first);
    EXPECT_EQ(b->lobby->Status(), "NO ROOM WITH CODE " + code);
}

TEST_F(OnlineLobbyTest, AnOwnerWhoDisconnectsTakesTheRoomAlong) {
    auto a = Player("a"), b = Player("b");
    ASSERT_TRUE(a->SignIn() && b->SignIn());
    const auto [opened, code] = a->Host(1, false);
    ASSERT_TRUE(opened);
    // Drops the connection without calling Leave, so removing the room is up to the server.
    a->client.Disconnect();
    a.reset();
    // The server notices the graceful disconnect at once.
    PumpUntil([] { return false; }, 0.2);
    EXPECT_FALSE(b->Join(code).first);
    EXPECT_EQ(b->lobby->Status(), "NO ROOM WITH CODE " + code);
}

TEST_F(OnlineLobbyTest, ClipKeepsWholeCodePoints) {
    struct Row {
        std::string in;
        std::size_t n;
        std::string out;
    };
    // Lengths count UTF-16 units, not bytes: the accented letter is two bytes but one unit, so a
    // limit of 2 keeps it and the t. Stray bytes are dropped, and a name left empty becomes
    // PLAYER. The literal "a\xff" "b" is split because \xffb would be read as one escape.
    const Row rows[] = {
        {"", 32, "PLAYER"},
        {"Anna", 32, "Anna"},
        {"abcdef", 3, "abc"},
        {"\xc3\xa9t\xc3\xa9", 2, "\xc3\xa9t"},
        // A character beyond the basic plane takes two units: it fits whole or not at all.
        {"a\xf0\x9f\x98\x80", 2, "a"},
        {"a\xf0\x9f\x98\x80", 3, "a\xf0\x9f\x98\x80"},
        {"a\xff" "b", 32, "ab"},
        {"\xff", 32, "PLAYER"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(OnlineLobby::Clip(r.in, r.n), r.out) << r.in;
}

TEST_F(OnlineLobbyTest, TheGameSignsInWithItsOwnServerWhenNoneIsThere) {
    // Hooks are global, so leftovers from elsewhere go before the game registers its own.
    StartupHooks::Clear();
    GameStartup::Register();
    StartupHooks::Run(StartupHooks::Stage::BeforeSceneLoad);
    // The address points at a port with no server, so the sign-in below can only succeed once the
    // embedded lobby is running.
    ASSERT_TRUE(LobbyClient::ConfigureServer("127.0.0.1:" + std::to_string(FreePort(SOCK_DGRAM))));
    // Drops any earlier instance, so that the next Instance call builds one after the address is
    // set.
    OnlineLobby::ResetInstance();
    OnlineLobby& lobby = OnlineLobby::Instance();
    EXPECT_TRUE(lobby.Configured());
    EXPECT_EQ(lobby.Status(), "ONLINE READY");
    bool done = false, ok = false;
    lobby.Login([&](bool r) {
        done = true;
        ok = r;
    });
    // Polled by the game's own frame hook.
    for (int i = 0; i < 400 && !done; ++i) {
        FrameLoop::Frame(1.0 / 60.0);
        // Real time has to pass for the network: 400 rounds of 5 ms give at least two seconds
        // before the loop gives up.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(ok);
    EXPECT_EQ(lobby.Status(), "SIGNED IN");
    EXPECT_TRUE(EmbeddedLobby::Running());

    // Quitting to the lobby leaves the online room.
    bool opened = false;
    lobby.HostRoom(1, false, [&](bool r, const std::string&) { opened = r; });
    for (int i = 0; i < 400 && !opened; ++i) {
        FrameLoop::Frame(1.0 / 60.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(opened);
    // A hook that the game's startup installed; the test sets it back to null at the end.
    GameFlow::LeaveLobby();
    EXPECT_EQ(lobby.Code(), "");

    // The shared lobby goes before the quit signal stops the embedded server it talks to.
    OnlineLobby::ResetInstance();
    Application::RaiseQuitting();
    EXPECT_FALSE(EmbeddedLobby::Running()) << "stopped at quit";
    StartupHooks::Clear();
    // These are static and outlive the test, so a later test would otherwise start with the game's
    // handlers.
    LobbyClient::StartEmbedded = nullptr;
    GameFlow::LeaveLobby = nullptr;
    FrameLoop::Reset();
}
