/*
 * Puts the same lobby requests to a LobbyService over an in-memory store and to one over a real
 * Redis server, and expects the same answers from both. Tests sign connections in, send JSON
 * through Ask and compare the reply's result string; a few look into the store or send raw text
 * instead. A connection is just a number the test picks, announced with Connected before its first
 * request. SetUp builds a new store and service for each test, so users, lobbies and codes never
 * carry over.
 */
#include "Server/LobbyService.h"

#include "Engine/Online/LobbyProtocol.h"
#include "Server/MemoryLobbyStore.h"
#include "Server/RedisLobbyStore.h"
#include "Tests/Server/LobbyTestSupport.h"
#include "Tests/TestSupport.h"

#include <memory>

using nlohmann::json;

namespace {
/// The service on each store: what it answers must not depend on where the lobbies are kept.
class LobbyServiceTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        Log::SetConsole(false);
        if (GetParam() == "memory") {
            store = std::make_unique<MemoryLobbyStore>();
        } else {
            // The constructor returns once the server says it accepts connections, or with port 0
            // when it could not be started.
            redis = std::make_unique<RedisProcess>();
            // Has to stand before the store is opened: without the binary there is no server to
            // connect to.
            SKIP_WITHOUT_REDIS(*redis);
            auto r = std::make_unique<RedisLobbyStore>("127.0.0.1", redis->port);
            // Open answers with an error text, so an empty string means the store is connected.
            ASSERT_EQ(r->Open(), "");
            store = std::move(r);
        }
        service = std::make_unique<LobbyService>(*store);
    }
    // googletest calls this even after SetUp skipped or failed, so the console log comes back in
    // every case.
    void TearDown() override { Log::SetConsole(true); }

    // Takes the request by value because it adds the id. Ids run on across all connections of a
    // test and start at 1, so a reply without an id reads as 0 and can never match.
    json Ask(std::uint32_t conn, json request) {
        request["id"] = ++serial;
        json reply = service->Handle(conn, request);
        EXPECT_EQ(reply.value("id", 0u), serial) << "every reply carries its request's id";
        return reply;
    }
    // A reply without a result becomes "?", which fails the comparison with a readable value
    // instead of throwing.
    static std::string R(const json& reply) { return reply.value("result", std::string("?")); }

    /// A connection signed in as a fresh user; returns the user id.
    std::string SignIn(std::uint32_t conn, const std::string& device) {
        // The address given here is the one that resolve later hands out for this connection's
        // registrations.
        service->Connected(conn, "127.0.0.1");
        // The first login is meant to fail: an unknown device gets InvalidUser and a continuance
        // token, which createUser trades for a user id. A device that already has a user in this
        // test would break that expectation.
        json login = Ask(conn, {{"op", "login"}, {"deviceId", device}, {"name", "P"}});
        EXPECT_EQ(R(login), "InvalidUser");
        json made = Ask(conn, {{"op", "createUser"}, {"continuance", login["continuance"]}});
        EXPECT_EQ(R(made), "Success");
        return made.value("userId", "");
    }
    std::string Open(std::uint32_t conn, int max, json attributes, std::string bucket = "vorbund:1") {
        // A lobby is made bare and gets its attributes in a second request, which also claims CODE
        // as unique. Callers therefore pass a CODE that no living lobby holds.
        json made = Ask(conn, {{"op", "createLobby"}, {"bucket", bucket}, {"maxMembers", max}});
        EXPECT_EQ(R(made), "Success");
        const std::string id = made.value("lobbyId", "");
        EXPECT_EQ(R(Ask(conn, {{"op", "updateLobby"}, {"lobbyId", id}, {"attributes", attributes}, {"unique", {"CODE"}}})),
                  "Success");
        return id;
    }
    // Searches one bucket only and keeps the order of the reply, so callers can check the sorting
    // too. By default full lobbies are left out, as one free slot is asked for.
    std::vector<std::string> Found(std::uint32_t conn, json equals, int minFree = 1, int max = 10) {
        json r = Ask(conn, {{"op", "search"}, {"bucket", "vorbund:1"}, {"equals", equals},
                            {"minFreeSlots", minFree}, {"maxResults", max}});
        EXPECT_EQ(R(r), "Success");
        std::vector<std::string> ids;
        for (const auto& l : r["lobbies"])
            ids.push_back(l["lobbyId"]);
        return ids;
    }

    // The order matters: members are destroyed from the last to the first, so the service goes
    // before the store it works on, and the store before the Redis process it talks to.
    std::unique_ptr<RedisProcess> redis;
    std::unique_ptr<LobbyStore> store;
    std::unique_ptr<LobbyService> service;
    unsigned serial = 0;
    // Device ids must be 32 lower-case hex characters; the bad request cases show a short one and
    // an upper-case one refused.
    const std::string deviceA = std::string(32, 'a');
    const std::string deviceB = std::string(32, 'b');
    const std::string deviceC = std::string(32, 'c');
};
} // namespace

TEST_P(LobbyServiceTest, SignInByDevice) {
    const std::string user = SignIn(1, deviceA);
    EXPECT_TRUE(LobbyProtocol::IsHexId(user));
    // The same device later, on another connection, is the same user; a token is good only once
    // and only on its own connection.
    service->Connected(2, "127.0.0.1");
    json again = Ask(2, {{"op", "login"}, {"deviceId", deviceA}, {"name", "P"}});
    EXPECT_EQ(R(again), "Success");
    EXPECT_EQ(again["userId"], user);

    service->Connected(3, "127.0.0.1");
    json unknown = Ask(3, {{"op", "login"}, {"deviceId", deviceB}, {"name", ""}});
    ASSERT_EQ(R(unknown), "InvalidUser");
    // A token shown on the wrong connection is refused but not used up: connection 3 can still
    // redeem it two lines further down. The token of all f is well formed but was never given out.
    EXPECT_EQ(R(Ask(2, {{"op", "createUser"}, {"continuance", unknown["continuance"]}})), "InvalidUser");
    EXPECT_EQ(R(Ask(3, {{"op", "createUser"}, {"continuance", std::string(32, 'f')}})), "InvalidUser");
    EXPECT_EQ(R(Ask(3, {{"op", "createUser"}, {"continuance", unknown["continuance"]}})), "Success");
    EXPECT_EQ(R(Ask(3, {{"op", "createUser"}, {"continuance", unknown["continuance"]}})), "InvalidUser");
}

TEST_P(LobbyServiceTest, SearchFiltersOldestFirst) {
    SignIn(1, deviceA);
    SignIn(2, deviceB);
    const std::string q1 = Open(1, 2, {{"CODE", "111111"}, {"MODE", "QUICK"}, {"TEAMS", "1"}});
    const std::string room = Open(1, 2, {{"CODE", "222222"}, {"MODE", "ROOM"}, {"TEAMS", "1"}});
    const std::string q2 = Open(2, 4, {{"CODE", "333333"}, {"MODE", "QUICK"}, {"TEAMS", "2"}});
    const std::string q3 = Open(2, 2, {{"CODE", "444444"}, {"MODE", "QUICK"}, {"TEAMS", "1"}});
    // Matches the QUICK filter in everything but its bucket, so it must not turn up in any search
    // below.
    Open(2, 2, {{"CODE", "555555"}, {"MODE", "QUICK"}, {"TEAMS", "1"}}, "other:1");

    EXPECT_EQ(Found(1, {{"MODE", "QUICK"}, {"TEAMS", "1"}}), (std::vector<std::string>{q1, q3}));
    EXPECT_EQ(Found(1, {{"MODE", "QUICK"}, {"TEAMS", "1"}}, 1, 1), (std::vector<std::string>{q1}));
    EXPECT_EQ(Found(1, {{"CODE", "222222"}}), (std::vector<std::string>{room}));
    EXPECT_EQ(Found(1, json::object()), (std::vector<std::string>{q1, room, q2, q3}));
    // Free slots: a full 1v1 lobby drops out of a search for one free slot, not out of one for none.
    SignIn(3, deviceC);
    // The owner holds a slot too, so this join makes q1 two of two.
    EXPECT_EQ(R(Ask(3, {{"op", "join"}, {"lobbyId", q1}})), "Success");
    EXPECT_EQ(Found(1, {{"MODE", "QUICK"}, {"TEAMS", "1"}}), (std::vector<std::string>{q3}));
    EXPECT_EQ(Found(1, {{"MODE", "QUICK"}, {"TEAMS", "1"}}, 0), (std::vector<std::string>{q1, q3}));
    // q2 has four slots and only its owner inside: three are free, so asking for 3 finds it and
    // asking for 4 does not.
    EXPECT_EQ(Found(1, {{"TEAMS", "2"}}, 3), (std::vector<std::string>{q2}));
    EXPECT_EQ(Found(1, {{"TEAMS", "2"}}, 4), (std::vector<std::string>{}));
}

TEST_P(LobbyServiceTest, JoinFullUnknownAndAgain) {
    SignIn(1, deviceA);
    SignIn(2, deviceB);
    SignIn(3, deviceC);
    const std::string id = Open(1, 2, {{"CODE", "123456"}});
    json joined = Ask(2, {{"op", "join"}, {"lobbyId", id}});
    ASSERT_EQ(R(joined), "Success");
    EXPECT_EQ(joined["lobby"]["memberCount"], 2);
    // The lobby is full at two of two, so membership has to be looked at before the free slots, or
    // this would answer LobbyTooManyPlayers.
    EXPECT_EQ(R(Ask(2, {{"op", "join"}, {"lobbyId", id}})), "Success") << "a member joining again";
    EXPECT_EQ(R(Ask(3, {{"op", "join"}, {"lobbyId", id}})), "LobbyTooManyPlayers");
    EXPECT_EQ(R(Ask(3, {{"op", "join"}, {"lobbyId", "lobby-999"}})), "NotFound");
    EXPECT_EQ(R(Ask(2, {{"op", "leave"}, {"lobbyId", id}})), "Success");
    EXPECT_EQ(R(Ask(3, {{"op", "join"}, {"lobbyId", id}})), "Success") << "the slot came free";
    // Connection 3 is a member by now, which is not enough: only the owner may destroy or change a
    // lobby.
    EXPECT_EQ(R(Ask(3, {{"op", "destroy"}, {"lobbyId", id}})), "NotPermitted");
    EXPECT_EQ(R(Ask(3, {{"op", "updateLobby"}, {"lobbyId", id}, {"attributes", {{"MODE", "X"}}}})), "NotPermitted");
}

TEST_P(LobbyServiceTest, RoomCodesAreUniqueWhileHeld) {
    SignIn(1, deviceA);
    SignIn(2, deviceB);
    const std::string first = Open(1, 2, {{"CODE", "654321"}});
    // Made by hand because Open expects its update to succeed, and here the code is already taken.
    json second = Ask(2, {{"op", "createLobby"}, {"bucket", "vorbund:1"}, {"maxMembers", 2}});
    const std::string id = second["lobbyId"];
    EXPECT_EQ(R(Ask(2, {{"op", "updateLobby"}, {"lobbyId", id}, {"attributes", {{"CODE", "654321"}}}, {"unique", {"CODE"}}})),
              "DuplicateNotAllowed");
    // The refused update must leave nothing behind: only the first lobby carries the code.
    EXPECT_EQ(Found(2, {{"CODE", "654321"}}), (std::vector<std::string>{first}));
    EXPECT_EQ(R(Ask(1, {{"op", "destroy"}, {"lobbyId", first}})), "Success");
    EXPECT_EQ(R(Ask(2, {{"op", "updateLobby"}, {"lobbyId", id}, {"attributes", {{"CODE", "654321"}}}, {"unique", {"CODE"}}})),
              "Success")
        << "a code comes free with its lobby";
    // Relabelling frees the old value.
    EXPECT_EQ(R(Ask(2, {{"op", "updateLobby"}, {"lobbyId", id}, {"attributes", {{"CODE", "000001"}}}, {"unique", {"CODE"}}})),
              "Success");
    // The expectations inside Open are the check here: they fail if 654321 were still held after
    // the relabelling.
    Open(1, 2, {{"CODE", "654321"}});
}

TEST_P(LobbyServiceTest, AConnectionThatGoesTakesItsLobbiesAlong) {
    SignIn(1, deviceA);
    SignIn(2, deviceB);
    SignIn(3, deviceC);
    // Connection 1 is given one of each thing to lose: a lobby it owns, a slot in someone else's
    // and a registration.
    const std::string owned = Open(1, 2, {{"CODE", "100000"}});
    const std::string other = Open(3, 2, {{"CODE", "200000"}});
    ASSERT_EQ(R(Ask(1, {{"op", "join"}, {"lobbyId", other}})), "Success");
    ASSERT_EQ(R(Ask(2, {{"op", "join"}, {"lobbyId", owned}})), "Success");
    ASSERT_EQ(R(Ask(1, {{"op", "register"}, {"socket", "Vorbund"}, {"port", 40000}})), "Success");
    // Logging in again gives the user id, which has to be fetched while the connection still
    // exists.
    const std::string userA = Ask(1, {{"op", "login"}, {"deviceId", deviceA}, {"name", "P"}})["userId"];

    service->Disconnected(1);
    EXPECT_FALSE(store->Find(owned)) << "the owner's lobby ends with its connection";
    // Only the owner, connection 3, is left.
    EXPECT_EQ(store->Find(other)->members.size(), 1u) << "the member's slot comes free";
    EXPECT_EQ(R(Ask(2, {{"op", "resolve"}, {"userId", userA}, {"socket", "Vorbund"}})), "NotFound");
    // Asks for 0 free slots, since the lobby was full: the default of 1 would hide it even if it
    // were still there.
    EXPECT_EQ(Found(2, {{"CODE", "100000"}}, 0), (std::vector<std::string>{}));
}

TEST_P(LobbyServiceTest, RendezvousGivesTheAddressTheServerSaw) {
    const std::string host = SignIn(1, deviceA);
    // Has another address than the host and never signs in. The address returned below is
    // therefore the registering side's, and resolve turns out to need no sign-in.
    service->Connected(2, "10.1.2.3");
    EXPECT_EQ(R(Ask(2, {{"op", "resolve"}, {"userId", host}, {"socket", "Vorbund"}})), "NotFound");
    // The request carries only a port; the address is taken from Connected.
    ASSERT_EQ(R(Ask(1, {{"op", "register"}, {"socket", "Vorbund"}, {"port", 50123}})), "Success");
    json where = Ask(2, {{"op", "resolve"}, {"userId", host}, {"socket", "Vorbund"}});
    ASSERT_EQ(R(where), "Success");
    EXPECT_EQ(where["address"], "127.0.0.1");
    EXPECT_EQ(where["port"], 50123);
    EXPECT_EQ(R(Ask(2, {{"op", "register"}, {"socket", "Vorbund"}, {"port", 1}})), "InvalidUser")
        << "only a signed-in connection registers";
    EXPECT_EQ(R(Ask(1, {{"op", "unregister"}, {"socket", "Vorbund"}})), "Success");
    EXPECT_EQ(R(Ask(2, {{"op", "resolve"}, {"userId", host}, {"socket", "Vorbund"}})), "NotFound") << "withdrawn";
    EXPECT_EQ(R(Ask(1, {{"op", "unregister"}, {"socket", "Vorbund"}})), "NotFound");
}

TEST_P(LobbyServiceTest, BadRequestsGetOneClearAnswer) {
    // Connection 1 is signed in and connection 2 is only connected, so the cases can tell a
    // missing sign-in from bad parameters.
    SignIn(1, deviceA);
    service->Connected(2, "127.0.0.1");
    const std::string longText(65, '1');
    json manyAttributes = json::object();
    for (int i = 0; i < 9; ++i)
        manyAttributes["K" + std::to_string(i)] = "v";
    struct Case {
        std::uint32_t conn;
        json request;
        const char* result;
    };
    // No lobby is ever made here, so lobby-1 does not exist. That its updates answer
    // InvalidParameters rather than NotFound shows that the attributes are checked before the
    // lobby is looked up.
    const std::vector<Case> cases = {
        {1, {{"op", "fly"}}, "InvalidRequest"},
        {1, {{"op", 5}}, "InvalidRequest"},
        {2, {{"op", "createLobby"}, {"bucket", "vorbund:1"}, {"maxMembers", 2}}, "InvalidUser"},
        {2, {{"op", "login"}, {"deviceId", "short"}, {"name", "P"}}, "InvalidParameters"},
        {2, {{"op", "login"}, {"deviceId", std::string(32, 'A')}, {"name", "P"}}, "InvalidParameters"},
        {2, {{"op", "login"}, {"deviceId", deviceA}, {"name", std::string(65, 'n')}}, "InvalidParameters"},
        {1, {{"op", "createLobby"}, {"bucket", "vorbund:1"}, {"maxMembers", 0}}, "InvalidParameters"},
        {1, {{"op", "createLobby"}, {"bucket", "vorbund:1"}, {"maxMembers", 17}}, "InvalidParameters"},
        {1, {{"op", "createLobby"}, {"bucket", "vorbund:1"}, {"maxMembers", "2"}}, "InvalidParameters"},
        {1, {{"op", "createLobby"}, {"bucket", ""}, {"maxMembers", 2}}, "InvalidParameters"},
        {1, {{"op", "updateLobby"}, {"lobbyId", "lobby-1"}, {"attributes", {{"CODE", longText}}}}, "InvalidParameters"},
        {1, {{"op", "updateLobby"}, {"lobbyId", "lobby-1"}, {"attributes", {{"CODE", "12\n34"}}}}, "InvalidParameters"},
        {1, {{"op", "updateLobby"}, {"lobbyId", "lobby-1"}, {"attributes", manyAttributes}}, "InvalidParameters"},
        {1, {{"op", "updateLobby"}, {"lobbyId", "lobby-1"}, {"attributes", {{"CODE", 5}}}}, "InvalidParameters"},
        {1, {{"op", "search"}, {"bucket", "vorbund:1"}, {"minFreeSlots", 1}, {"maxResults", 51}}, "InvalidParameters"},
        {1, {{"op", "search"}, {"bucket", "vorbund:1"}, {"minFreeSlots", -1}, {"maxResults", 5}}, "InvalidParameters"},
        {1, {{"op", "register"}, {"socket", "Vorbund"}, {"port", 70000}}, "InvalidParameters"},
        {1, {{"op", "resolve"}, {"userId", "x"}, {"socket", "Vorbund"}}, "InvalidParameters"},
        {1, {{"op", "join"}}, "InvalidParameters"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(R(Ask(c.conn, c.request)), c.result) << c.request.dump();
    // Text that is not a request at all still gets a reply, without an id to match.
    for (const char* text : {"", "not json", "[1,2]", "{\"op\":\"login\"}", "\xff\xfe"})
        EXPECT_EQ(R(service->HandleText(2, text)), "InvalidRequest") << text;
    // The five texts above and some of the cases already count against connection 2 and must not
    // reach the limit. MaxBadRequests more are bound to, whatever the count was before.
    EXPECT_FALSE(service->ShouldDrop(2));
    for (int i = 0; i < LobbyService::MaxBadRequests; ++i)
        service->HandleText(2, "junk");
    EXPECT_TRUE(service->ShouldDrop(2));
}

TEST_P(LobbyServiceTest, OneConnectionHoldsOnlySoMuch) {
    SignIn(1, deviceA);
    for (int i = 0; i < LobbyService::MaxOwnedLobbies; ++i)
        EXPECT_EQ(R(Ask(1, {{"op", "createLobby"}, {"bucket", "vorbund:1"}, {"maxMembers", 2}})), "Success");
    EXPECT_EQ(R(Ask(1, {{"op", "createLobby"}, {"bucket", "vorbund:1"}, {"maxMembers", 2}})), "LimitExceeded");
    // Every socket name is a new one, so each takes up a registration of its own. S9 below is new
    // only while MaxRegistrations is at most 9.
    for (int i = 0; i < LobbyService::MaxRegistrations; ++i)
        EXPECT_EQ(R(Ask(1, {{"op", "register"}, {"socket", "S" + std::to_string(i)}, {"port", 1000}})), "Success");
    EXPECT_EQ(R(Ask(1, {{"op", "register"}, {"socket", "S9"}, {"port", 1000}})), "LimitExceeded");
    // A flood: the burst passes, then requests are refused rather than served.
    int refused = 0;
    // The device id serves only as a well-formed user id. Twenty requests go beyond the burst, but
    // just 10 refusals are asked for, so the check still holds if some allowance returns while the
    // loop runs.
    for (int i = 0; i < int(LobbyService::RequestBurst) + 20; ++i)
        refused += R(Ask(1, {{"op", "resolve"}, {"userId", deviceA}, {"socket", "S"}})) == "LimitExceeded";
    EXPECT_GE(refused, 10);
}

// The strings choose the store in SetUp, where anything but "memory" means Redis, and also end the
// test names, so they may hold only characters googletest allows there.
INSTANTIATE_TEST_SUITE_P(Stores, LobbyServiceTest, ::testing::Values("memory", "redis"),
                         [](const auto& info) { return info.param; });
