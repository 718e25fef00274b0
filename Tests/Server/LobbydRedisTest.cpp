/*
 * Checks that two lobby server processes agree with each other through the one redis they share.
 * The fixture starts redis first, then both servers; each test signs players in on one port or the
 * other, changes something through one server and looks for it through the other. Answers to the
 * raw client calls arrive through callbacks that run while PumpUntil polls, so those tests pump
 * until a captured local changes.
 */
#include "Engine/Online/LobbyProtocol.h"
#include "Tests/Runtime/Net/OnlineLobbyWorld.h"

namespace {
/// Two vorbund-lobbyd processes sharing one redis-server, as a deployment behind one address would.
class LobbydRedisTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetConsole(false);
        Application::Reset();
        // A skip or a failed assert in this macro returns from SetUp, leaving first and second
        // null. The framework then passes over the test body but still runs TearDown.
        SKIP_WITHOUT_REDIS(redis);
        first = std::make_unique<LobbydProcess>(std::vector<std::string>{"--redis", redis.Endpoint()});
        second = std::make_unique<LobbydProcess>(std::vector<std::string>{"--redis", redis.Endpoint()});
        ASSERT_NE(first->port, 0) << first->process->Seen();
        ASSERT_NE(second->port, 0) << second->process->Seen();
    }
    void TearDown() override { Log::SetConsole(true); }

    TempDataDir data;
    LogCapture log;
    RedisProcess redis;
    // Declared after redis, so destroyed before it: the servers go while their store is still
    // there.
    std::unique_ptr<LobbydProcess> first, second;
};
} // namespace

TEST_F(LobbydRedisTest, PlayersOnTwoServersMeet) {
    auto a = std::make_unique<OnlinePlayer>(first->port, "a");
    auto b = std::make_unique<OnlinePlayer>(second->port, "b");
    auto c = std::make_unique<OnlinePlayer>(second->port, "c");
    ASSERT_TRUE(a->SignIn() && b->SignIn() && c->SignIn());

    // The order matters: a finds nobody waiting and hosts, so b can join. For the host, text is
    // the room code that c tries below; for b it is the host's user id.
    const auto hostA = a->QuickMatch(1);
    ASSERT_TRUE(hostA.ok && hostA.hosting);
    const auto joinB = b->QuickMatch(1);
    EXPECT_TRUE(joinB.ok);
    EXPECT_FALSE(joinB.hosting);
    EXPECT_EQ(joinB.text, a->lobby->UserId());
    EXPECT_FALSE(c->Join(hostA.text).first);
    EXPECT_EQ(c->lobby->Status(), "THAT ROOM IS FULL") << "both servers count the same members";

    // A room by code, opened on one server and joined through the other.
    const auto [opened, code] = c->Host(2, false);
    ASSERT_TRUE(opened);
    auto d = std::make_unique<OnlinePlayer>(first->port, "d");
    ASSERT_TRUE(d->SignIn());
    const auto [joined, host] = d->Join(code);
    EXPECT_TRUE(joined);
    EXPECT_EQ(host, c->lobby->UserId());

    // The same device on the other server is the same player.
    auto a2 = std::make_unique<OnlinePlayer>(second->port, "a");
    ASSERT_TRUE(a2->SignIn());
    EXPECT_EQ(a2->lobby->UserId(), a->lobby->UserId());
}

TEST_F(LobbydRedisTest, AnOwnerLostOnOneServerIsGoneOnTheOther) {
    auto a = std::make_unique<OnlinePlayer>(first->port, "a");
    auto b = std::make_unique<OnlinePlayer>(second->port, "b");
    ASSERT_TRUE(a->SignIn() && b->SignIn());
    const auto [opened, code] = a->Host(1, false);
    ASSERT_TRUE(opened);
    bool registered = false;
    // The lambda writes to a local by reference, so the wait that follows must finish before that
    // local goes out of scope.
    a->client.Register("Vorbund", 40404, [&](OnlineResult r) { registered = r == OnlineResult::Success; });
    ASSERT_TRUE(PumpUntil([&] { return registered; }));
    std::string address;
    std::uint16_t port = 0;
    b->client.Resolve(a->lobby->UserId(), "Vorbund", 0, [&](OnlineResult, const std::string& ad, std::uint16_t p) {
        address = ad;
        port = p;
    });
    ASSERT_TRUE(PumpUntil([&] { return port != 0; }));
    EXPECT_EQ(address, "127.0.0.1");
    EXPECT_EQ(port, 40404);

    a->client.Disconnect();
    // The test never holds, so this polls for the full 0.2 seconds, time for the first server to
    // notice the lost owner. The false result is expected and ignored.
    PumpUntil([] { return false; }, 0.2);
    EXPECT_FALSE(b->Join(code).first);
    EXPECT_EQ(b->lobby->Status(), "NO ROOM WITH CODE " + code);
    bool answered = false;
    // Starts as Success so that only a real answer can make the NotFound check pass. The separate
    // flag is needed because a failed lookup gives no port to wait for.
    OnlineResult result = OnlineResult::Success;
    b->client.Resolve(a->lobby->UserId(), "Vorbund", 0, [&](OnlineResult r, const std::string&, std::uint16_t) {
        result = r;
        answered = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return answered; }));
    EXPECT_EQ(result, OnlineResult::NotFound);
}

TEST_F(LobbydRedisTest, AClientMovedToAnotherServerStaysSignedIn) {
    auto a = std::make_unique<OnlinePlayer>(first->port, "a");
    ASSERT_TRUE(a->SignIn());
    // The first server goes away; the client is pointed at the second, as a balancer would.
    first.reset();
    a->client.SetServer("127.0.0.1", second->port);
    // No second SignIn comes before this call: the sign-in made through the first server has to
    // count on the second.
    const auto [opened, code] = a->Host(1, true);
    EXPECT_TRUE(opened) << a->lobby->Status();
    EXPECT_TRUE(LobbyProtocol::IsRoomCode(code));
}
