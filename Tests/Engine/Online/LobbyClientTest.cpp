/*
 * Runs the lobby client against a silent server, no server, a server inside the game and a real
 * one on its own thread, then checks the device id files and the parsing of endpoints. Requests
 * return at once and their callbacks run while the test pumps, so each test sends, pumps until a
 * condition holds or time runs out, and then looks at the results. The hook that starts an
 * embedded server is shared by all clients, which is why the fixture clears it around each test.
 */
#include "Engine/Online/LobbyClient.h"

#include "Engine/Online/DeviceIdStore.h"
#include "Engine/Online/LobbyProtocol.h"
#include "Server/EmbeddedLobby.h"
#include "Tests/Server/LobbyTestSupport.h"
#include "Tests/TestSupport.h"

#include <sys/stat.h>

#include <fstream>

namespace {
class LobbyClientTest : public ::testing::Test {
protected:
    // Without a hook a client cannot fall back on a server of its own, so a test sees the plain
    // failure unless it sets one.
    void SetUp() override { LobbyClient::StartEmbedded = nullptr; }
    void TearDown() override {
        LobbyClient::StartEmbedded = nullptr;
        EmbeddedLobby::Stop();
    }
    TempDataDir data;
};

/// A request of no consequence that every server answers.
void Probe(LobbyClient& client, std::vector<OnlineResult>& results) {
    // The id has the right length and the waiting time is 0, so a server answers straight away
    // instead of holding out for a host. The callback keeps a reference to results, which has to
    // live until the answer is in.
    client.Resolve(std::string(32, '0'), "Vorbund", 0, [&](OnlineResult r, const std::string&, std::uint16_t) {
        results.push_back(r);
    });
}
} // namespace

TEST_F(LobbyClientTest, AServerThatNeverAnswersTimesOutOnce) {
    SilentServer silent;
    LobbyClient client;
    client.SetServer("127.0.0.1", silent.port);
    // Kept short so that the test is quick. The 5 seconds given to the pump are only an upper
    // limit.
    client.requestSeconds = 0.3;
    std::vector<OnlineResult> results;
    Probe(client, results);
    Probe(client, results);
    EXPECT_TRUE(results.empty()) << "nothing completes inside the call";
    ASSERT_TRUE(PumpUntil([&] { return results.size() == 2; }, 5.0));
    EXPECT_EQ(results, (std::vector<OnlineResult>{OnlineResult::TimedOut, OnlineResult::TimedOut}));
    EXPECT_EQ(client.Pending(), 0);
    // The condition never holds, so this simply pumps for the full 0.3 s, long enough for a second
    // completion to show up.
    PumpUntil([] { return false; }, 0.3);
    EXPECT_EQ(results.size(), 2u) << "exactly once";
}

TEST_F(LobbyClientTest, NobodyThereIsNoConnection) {
    bool embedAsked = false;
    LobbyClient::StartEmbedded = [&](std::uint16_t) {
        embedAsked = true;
        // Port 0 reports that no embedded server could be started, which leaves the client with
        // nothing to connect to.
        return std::uint16_t(0);
    };
    LobbyClient client;
    // A free datagram port, so nothing is listening there.
    client.SetServer("127.0.0.1", FreePort(SOCK_DGRAM));
    client.connectSeconds = 0.3;
    std::vector<OnlineResult> results;
    Probe(client, results);
    ASSERT_TRUE(PumpUntil([&] { return !results.empty(); }, 3.0));
    EXPECT_EQ(results, (std::vector<OnlineResult>{OnlineResult::NoConnection}));
    EXPECT_TRUE(embedAsked) << "a server in the game was tried first";
}

TEST_F(LobbyClientTest, WithNoServerTheGameRunsItsOwn) {
    LobbyClient::StartEmbedded = &EmbeddedLobby::Start;
    LobbyClient client;
    const std::uint16_t port = FreePort(SOCK_DGRAM);
    client.SetServer("127.0.0.1", port);
    client.connectSeconds = 0.3;
    std::vector<OnlineResult> results;
    Probe(client, results);
    ASSERT_TRUE(PumpUntil([&] { return !results.empty(); }, 5.0));
    // Not finding the id is an answer only a server can give. Without one the result would be
    // NoConnection, as in the test before.
    EXPECT_EQ(results, (std::vector<OnlineResult>{OnlineResult::NotFound})) << "a server answered the probe";
    EXPECT_TRUE(EmbeddedLobby::Running());
    EXPECT_TRUE(client.Connected());
    EXPECT_EQ(client.ServerText(), "127.0.0.1:" + std::to_string(port)) << "on the port asked for";
}

TEST_F(LobbyClientTest, ResolveWaitsForAHostStillLoading) {
    ServerThread server;
    ASSERT_EQ(server.error, "");
    LobbyClient host, guest;
    host.SetServer("127.0.0.1", server.port);
    guest.SetServer("127.0.0.1", server.port);
    DeviceIdStore hostDevice("host");
    hostDevice.Create("test");
    std::string hostUser;
    // Creating the user needs the token from the login, so the second request is sent from inside
    // the first one's callback. A failure on the way leaves hostUser empty and shows up as the
    // pump below timing out.
    host.Login(*hostDevice.Read(), "H", [&](OnlineResult, const std::string&, const std::string& token) {
        host.CreateUser(token, [&](OnlineResult, const std::string& id) { hostUser = id; });
    });
    ASSERT_TRUE(PumpUntil([&] { return !hostUser.empty(); }));
    EXPECT_TRUE(host.SignedIn());
    EXPECT_FALSE(guest.SignedIn()) << "resolving needs no sign-in";

    OnlineResult result = OnlineResult::InvalidRequest;
    std::string address;
    std::uint16_t port = 0;
    bool done = false;
    // The 5.0 is how many seconds to keep asking for a host that is not there yet.
    guest.Resolve(hostUser, "Vorbund", 5.0, [&](OnlineResult r, const std::string& a, std::uint16_t p) {
        result = r;
        address = a;
        port = p;
        done = true;
    });
    // Pumps for 0.6 s of those 5, so the request must still be open afterwards.
    PumpUntil([] { return false; }, 0.6);
    EXPECT_FALSE(done) << "still asking while the host has not registered";
    // The host gives a port but no address, so the address the guest receives is not one the host
    // stated.
    host.Register("Vorbund", 45678, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return done; }));
    EXPECT_EQ(result, OnlineResult::Success);
    EXPECT_EQ(address, "127.0.0.1");
    EXPECT_EQ(port, 45678);

    done = false;
    // A well-formed id that belongs to nobody. With 0.3 s to wait, the answer is NotFound and not
    // a timeout.
    guest.Resolve(std::string(32, 'e'), "Vorbund", 0.3, [&](OnlineResult r, const std::string&, std::uint16_t) {
        result = r;
        done = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return done; }));
    EXPECT_EQ(result, OnlineResult::NotFound) << "an unknown host is not found once the wait is over";
}

TEST_F(LobbyClientTest, TooManyInFlightAreRefused) {
    SilentServer silent;
    LobbyClient client;
    client.SetServer("127.0.0.1", silent.port);
    std::vector<OnlineResult> results;
    // One more than the limit. The extra request is refused while the accepted ones are still
    // waiting for the silent server, so the refusal is the first result to arrive.
    for (int i = 0; i < LobbyClient::MaxPending + 1; ++i)
        Probe(client, results);
    ASSERT_TRUE(PumpUntil([&] { return !results.empty(); }, 1.0));
    EXPECT_EQ(results, (std::vector<OnlineResult>{OnlineResult::LimitExceeded}));
    // Disconnecting completes what is still pending instead of dropping it: MaxPending results of
    // NoConnection join the one refusal.
    client.Disconnect();
    PumpUntil([&] { return results.size() == std::size_t(LobbyClient::MaxPending + 1); }, 1.0);
    EXPECT_EQ(std::count(results.begin(), results.end(), OnlineResult::NoConnection), LobbyClient::MaxPending);
}

TEST_F(LobbyClientTest, DeviceIdsLiveInTheDataFolderPerProfile) {
    DeviceIdStore one("one"), two("two");
    EXPECT_FALSE(one.Read());
    EXPECT_EQ(one.Create("model"), OnlineResult::Success);
    // An id that can be read is never overwritten. It has to be deleted first.
    EXPECT_EQ(one.Create("model"), OnlineResult::DuplicateNotAllowed);
    EXPECT_EQ(two.Create("model"), OnlineResult::Success);
    ASSERT_TRUE(one.Read() && two.Read());
    EXPECT_NE(*one.Read(), *two.Read()) << "two profiles are two players";
    EXPECT_TRUE(LobbyProtocol::IsHexId(*one.Read()));
    // The file lies exactly one folder below the data folder.
    EXPECT_EQ(one.FilePath().parent_path().parent_path(), data.path);
    struct stat st {};
    ASSERT_EQ(stat(one.FilePath().c_str(), &st), 0);
    // The mask leaves just the permission bits, and 0600 is read and write for the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "a credential is for its owner only";

    const std::string kept = *two.Read();
    EXPECT_EQ(one.Delete(), OnlineResult::Success);
    EXPECT_EQ(one.Delete(), OnlineResult::NotFound);
    EXPECT_EQ(*two.Read(), kept);
    // A file that is not ours counts as no id, and a new one replaces it.
    std::ofstream(one.FilePath()) << "{\"deviceId\": \"../../etc\"}";
    EXPECT_FALSE(one.Read());
    EXPECT_EQ(one.Create("model"), OnlineResult::Success);
}

TEST_F(LobbyClientTest, ADataFolderThatCannotBeWrittenIsAStorageFailure) {
    // A plain file stands where the folder should be, so nothing can be created below it whatever
    // rights the user running the test has.
    const auto blocked = data.path / "blocked";
    std::ofstream(blocked) << "a file where the folder should be";
    Application::SetPersistentDataPath(blocked);
    EXPECT_EQ(DeviceIdStore("p").Create("model"), OnlineResult::StorageFailure);
    // Put back because the path is shared by the whole process and would otherwise still point at
    // the file.
    Application::SetPersistentDataPath(data.path);
}

TEST_F(LobbyClientTest, ProfileNames) {
    // The longest good name has 32 characters and its counterpart among the bad ones has 33, which
    // marks the limit from both sides.
    for (const char* good : {"a", "Player_2", "x-y", "abcdefghijabcdefghijabcdefghij12"})
        EXPECT_TRUE(DeviceIdStore::IsProfileName(good)) << good;
    for (const char* bad : {"", "../x", "a b", "abcdefghijabcdefghijabcdefghij123", "é"})
        EXPECT_FALSE(DeviceIdStore::IsProfileName(bad)) << bad;
    // The profile is shared by all stores, and a refused name leaves the current one in place.
    EXPECT_FALSE(DeviceIdStore::SetProfile("../evil"));
    EXPECT_EQ(DeviceIdStore::Profile(), "default");
    EXPECT_TRUE(DeviceIdStore::SetProfile("second"));
    EXPECT_EQ(DeviceIdStore::Profile(), "second");
    EXPECT_TRUE(DeviceIdStore::SetProfile(""));
}

TEST(LobbyProtocol, Endpoints) {
    using E = std::optional<std::pair<std::string, std::uint16_t>>;
    struct Case {
        const char* text;
        // Empty means that the text must be refused.
        E want;
    };
    // Port 65536 is one past what 16 bits hold and would turn into 0 if it were narrowed before
    // the range check. The digits must also run to the end of the text, so 77a is not read as 77.
    const Case cases[] = {
        {"127.0.0.1:7791", E({"127.0.0.1", 7791})},
        {"lobby.example:1", E({"lobby.example", 1})},
        {"host:0", std::nullopt},
        {"host:65536", std::nullopt},
        {"host:", std::nullopt},
        {":7791", std::nullopt},
        {"host", std::nullopt},
        {"host:77a", std::nullopt},
        {"a b:7791", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LobbyProtocol::ParseEndpoint(c.text), c.want) << c.text;
}
