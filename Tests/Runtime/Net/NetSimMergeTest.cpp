// Two lone quick hosts merge through the real lobby service and relay rendezvous: the one whose user
// id sorts later leaves its room and joins the older one's.
#include "Engine/Net/EnetTransport.h"
#include "Runtime/Net/LobbyRendezvous.h"
#include "Tests/Runtime/Net/OnlineSimWorld.h"

namespace {
class NetSimMergeTest : public OnlineSimWorld {};
} // namespace

TEST_F(NetSimMergeTest, TheLaterOwnerJoinsTheOlderQuickRoom) {
    Start({}, 1);
    OnlineLobby& me = OnlineLobby::Instance();
    bool opened = false;
    // Someone who signed in as well and whose id sorts before ours: the older of the two. Ids are
    // random, so when ours sorts near the start we take a fresh one.
    std::unique_ptr<OnlinePlayer> other;
    for (int round = 0; round < 6 && !other; ++round) {
        if (round > 0) {
            LobbyClient::Shared().Disconnect();
            Application::SetCommandLine({"-vbFreshId"});
        }
        bool signedIn = false;
        me.Login([&](bool ok) { signedIn = ok; });
        ASSERT_TRUE(FramesUntil([&] { return signedIn; }, 10));
        Application::SetCommandLine({});
        for (int i = 0; i < 8 && !other; ++i) {
            auto p = std::make_unique<OnlinePlayer>(server.port, fmt::format("other{}x{}", round, i));
            ASSERT_TRUE(p->SignIn());
            if (p->lobby->UserId() < me.UserId()) other = std::move(p);
        }
    }
    ASSERT_TRUE(other) << "no id sorted before ours";
    const auto [otherOk, otherCode] = other->Host(1, true);
    ASSERT_TRUE(otherOk);
    EnetTransport otherMatch;
    ASSERT_TRUE(otherMatch.StartServer(0, 4));
    LobbyRendezvous otherSide(other->client);
    ASSERT_TRUE(otherSide.Register(NetLink::SocketName, otherMatch.LocalPort()));

    me.HostRoom(1, true, [&](bool ok, const std::string&) { opened = ok; });
    ASSERT_TRUE(FramesUntil([&] { return opened; }, 10));
    LogCapture log;
    NetSim& sim = NetSim::Ensure();
    ASSERT_TRUE(sim.BeginHost(true, true));
    EXPECT_TRUE(sim.Searching());

    // The other room answers the first merge search; our guest's hello reaches its match socket.
    std::optional<NetHello> hello;
    ASSERT_TRUE(FramesUntil(
        [&] {
            NetTransport::Event e;
            while (otherMatch.Poll(e))
                if (e.kind == NetTransport::Event::Kind::Received)
                    if (auto m = NetMessages::Decode(e.data))
                        if (auto* h = std::get_if<NetHello>(&*m)) hello = *h;
            return hello.has_value();
        },
        20))
        << "the merge never reached the older room";
    EXPECT_EQ(hello->Version, NetProtocol::Version);
    EXPECT_EQ(sim.GetRole(), NetSim::Role::Guest);
    std::vector<std::string> order;
    for (const auto& l : log.lines)
        for (const char* step :
             {"NET quick: another player is searching too (room ", "NET stopped: joining another quick game",
              "NET CONNECTING ONLINE", "NET connected to the host"})
            if (l.text.rfind(step, 0) == 0) order.push_back(step);
    EXPECT_EQ(order, (std::vector<std::string>{"NET quick: another player is searching too (room ",
                                               "NET stopped: joining another quick game",
                                               "NET CONNECTING ONLINE", "NET connected to the host"}));
    EXPECT_EQ(Logged(log, "NET quick: another player is searching too (room " + otherCode +
                              "), joining their game"),
              1);
    otherMatch.Stop();
}
