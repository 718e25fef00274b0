/*
 * Runs one host link and several guest links over a shared in-memory network, so joining, sending,
 * refusing and leaving are checked without sockets. The fixture's factory puts each started LAN
 * link on that network, and the handlers turn events into strings, kept in order in one list for
 * the host and one for each guest. Messages reach the handlers when a link is polled, so a test
 * acts, pumps by hand or through the frame loop, and then compares the lists.
 */
#include "Engine/Net/MemoryTransport.h"
#include "Runtime/Net/NetLink.h"
#include "Tests/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
/// Links of one host and its guests over the in-memory transport.
class NetLinkTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Log::SetConsole(false);
        // Any kind but Lan gets no transport, and that is what makes HostOnline and JoinOnline
        // fail in the start failure test. The raw pointer in last is borrowed: the link owns the
        // transport.
        NetLink::MakeTransport = [this](NetLink::Kind kind) -> std::unique_ptr<NetTransport> {
            if (kind != NetLink::Kind::Lan) return nullptr;
            auto t = std::make_unique<MemoryTransport>(network);
            last = t.get();
            return t;
        };
    }
    void TearDown() override {
        NetLink::MakeTransport = nullptr;
        // These settings are static, so values left behind would delay the links of later tests.
        NetLink::FakePingMs = 0;
        NetLink::FakeLoss = 0;
        Log::SetConsole(true);
        EngineTest::TearDown();
    }
    /// A guest link that records what reaches it.
    struct Guest {
        NetLink link;
        MemoryTransport* transport = nullptr;
        std::vector<std::string> got;
    };
    Guest& AddGuest() {
        // Each guest has its own allocation, so the references captured by the handlers below stay
        // valid when the vector grows.
        guests.push_back(std::make_unique<Guest>());
        Guest& g = *guests.back();
        g.link.Connected.Subscribe([&g] { g.got.push_back("connected"); });
        g.link.Lost.Subscribe([&g](const std::string& why) { g.got.push_back("lost " + why); });
        g.link.WelcomeReceived.Subscribe([&g](const NetWelcome& w) { g.got.push_back("welcome " + w.Reason); });
        g.link.StateReceived.Subscribe([&g](const std::vector<uint8_t>& d) {
            g.got.push_back("state " + std::to_string(d.size()));
        });
        return g;
    }
    Guest& Join(uint16_t port = 7790) {
        Guest& g = AddGuest();
        // The blanks around the address do not hinder the connection.
        g.link.Join(" memory ", port);
        // Read straight after the join, before another link starts and replaces last.
        g.transport = last;
        return g;
    }
    void StartHost(uint16_t port = 7790) {
        ASSERT_TRUE(host.Host(port));
        host.HelloReceived.Subscribe([this](int id, const NetHello& h) {
            hostGot.push_back("hello " + std::to_string(id) + " " + h.Name);
        });
        host.SeatReceived.Subscribe([this](int id, const NetSeat& s) {
            hostGot.push_back("seat " + std::to_string(id) + " " + std::to_string(s.Want));
        });
        host.InputsReceived.Subscribe([this](int id, const std::vector<uint8_t>& d) {
            hostGot.push_back("inputs " + std::to_string(id) + " " + std::to_string(d.size()));
        });
        host.GuestLeft.Subscribe([this](int id) { hostGot.push_back("left " + std::to_string(id)); });
    }
    // The host polls first, then the guests in the order they were added. An exchange needs
    // several rounds: a guest that hears it is connected in round one sends its hello there, and
    // the host reads it in round two. No flush is needed on this transport.
    void Pump(int rounds = 3) {
        for (int i = 0; i < rounds; ++i) {
            host.Poll();
            for (auto& g : guests)
                g->link.Poll();
        }
    }

    std::shared_ptr<MemoryTransport::Network> network = std::make_shared<MemoryTransport::Network>();
    MemoryTransport* last = nullptr;
    NetLink host;
    std::vector<std::unique_ptr<Guest>> guests;
    std::vector<std::string> hostGot;
};
} // namespace

TEST_F(NetLinkTest, ThreeGuestsJoinAndAFourthIsRefusedAtOnce) {
    LogCapture log;
    StartHost();
    EXPECT_EQ(host.Status(), "HOSTING ON PORT 7790");
    for (int i = 0; i < 3; ++i)
        Join();
    Pump();
    EXPECT_EQ(host.GuestCount(), 3);
    for (auto& g : guests) {
        EXPECT_TRUE(g->link.GuestConnected());
        EXPECT_EQ(g->link.Status(), "CONNECTED");
    }
    Guest& fourth = Join();
    Pump();
    EXPECT_EQ(host.GuestCount(), 3);
    // The connection opens before the host closes it, so a refused guest hears connected and then
    // the same loss as a kicked one, not NO HOST THERE.
    EXPECT_EQ(fourth.got, (std::vector<std::string>{"connected", "lost CONNECTION LOST"}));
    EXPECT_FALSE(fourth.link.GuestConnected());
    EXPECT_TRUE(hostGot.empty()) << "a refused connection raises nothing on the host";
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(guests[static_cast<size_t>(i)]->link.GuestConnected()) << "seated guests are unaffected";
    bool logged = false;
    // Ids count up from 1 in the order of joining, so the third guest has id 3.
    for (const auto& l : log.lines)
        logged |= l.text == "NET guest connected (id 3, 3 in)";
    EXPECT_TRUE(logged);
}

TEST_F(NetLinkTest, HelloWelcomeAndStateTravelBetweenHostAndGuest) {
    StartHost();
    Guest& g = Join();
    // A second handler beside the one from AddGuest; both run, so connected is still recorded.
    g.link.Connected.Subscribe([&g] { g.link.SendHello(NetHello{3, "Phone", "octane"}); });
    Pump();
    ASSERT_EQ(hostGot, (std::vector<std::string>{"hello 1 Phone"}));
    NetWelcome w;
    w.Accepted = true;
    w.Reason = "roster";
    host.SendWelcome(1, w);
    host.SendState(1, std::vector<uint8_t>(767, 1));
    host.SendState(1, {});
    host.SendWelcome(42, w);
    g.link.SendInputs(std::vector<uint8_t>(75, 0));
    g.link.SendInputs({});
    Pump();
    EXPECT_EQ(g.got, (std::vector<std::string>{"connected", "welcome roster", "state 767"}))
        << "an empty state and a send to an unknown id arrive nowhere";
    // The empty inputs were sent after the 75 bytes, so they would stand last had they come
    // through.
    EXPECT_EQ(hostGot.back(), "inputs 1 75") << "inputs without data are dropped";
}

TEST_F(NetLinkTest, ReliableMessagesArriveInOrder) {
    StartHost();
    Guest& g = Join();
    Pump();
    // All fifty are sent with no poll between them, and each carries its own number, so a swap or
    // a gap shows in the list. Three rounds deliver them all, so one poll has to take more than
    // one waiting message.
    for (int i = 0; i < 50; ++i)
        g.link.SendSeat(NetSeat{i, 0});
    Pump();
    ASSERT_EQ(hostGot.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(hostGot[static_cast<size_t>(i)], "seat 1 " + std::to_string(i));
}

TEST_F(NetLinkTest, GuestSendsBeforeTheConnectionGoNowhere) {
    StartHost();
    Guest& g = Join();
    g.link.SendSeat(NetSeat{1, 1});
    g.link.SendInputs(std::vector<uint8_t>(5, 0));
    // The link drops both sends itself, before they reach the transport. They are not kept for
    // later either: after the connection the count rises to 1, not 3.
    EXPECT_EQ(g.transport->Sent(), 0);
    Pump();
    g.link.SendSeat(NetSeat{1, 1});
    EXPECT_EQ(g.transport->Sent(), 1);
}

TEST_F(NetLinkTest, LosingTheHostReportsWhetherItWasEverThere) {
    // Nothing listens on 7791, so this guest is never connected and its loss reads NO HOST THERE.
    // A guest that was connected once hears CONNECTION LOST instead. The status keeps the reason
    // after the loss.
    Guest& lonely = Join(7791);
    EXPECT_EQ(lonely.link.Status(), "CONNECTING TO  memory :7791");
    Pump();
    EXPECT_EQ(lonely.got, (std::vector<std::string>{"lost NO HOST THERE"}));
    EXPECT_EQ(lonely.link.Status(), "NO HOST THERE");

    StartHost();
    Guest& g = Join();
    Pump();
    host.Stop();
    Pump();
    EXPECT_EQ(g.got, (std::vector<std::string>{"connected", "lost CONNECTION LOST"}));
    EXPECT_FALSE(host.IsHost());
    EXPECT_EQ(host.Status(), "");
    EXPECT_TRUE(hostGot.empty()) << "Stop raises nothing";
}

TEST_F(NetLinkTest, AGuestLeavingAndAKickRaiseGuestLeft) {
    StartHost();
    Guest& a = Join();
    Guest& b = Join();
    Pump();
    // The host learns of this only in its next poll, then raises GuestLeft with the id. Guest a
    // has id 1 and guest b id 2.
    a.link.Stop();
    Pump();
    EXPECT_EQ(hostGot, (std::vector<std::string>{"left 1"}));
    EXPECT_EQ(host.GuestCount(), 1);
    EXPECT_TRUE(a.got == std::vector<std::string>{"connected"}) << "the guest's own Stop raises nothing";

    NetWelcome no;
    no.Reason = "THE ROOM IS FULL";
    // Reliable messages sent before a kick still arrive, so the reason comes first and the loss
    // after it.
    host.SendWelcome(2, no);
    host.Kick(2);
    // No guest has this id, and the call changes nothing.
    host.Kick(99);
    Pump();
    EXPECT_EQ(b.got, (std::vector<std::string>{"connected", "welcome THE ROOM IS FULL", "lost CONNECTION LOST"}));
    EXPECT_EQ(hostGot.back(), "left 2");
    EXPECT_FALSE(host.HasGuest());
}

TEST_F(NetLinkTest, HostingAgainEndsEveryGuestConnection) {
    StartHost();
    Join();
    Join();
    Pump();
    ASSERT_EQ(host.GuestCount(), 2);
    // Hosting on a running link ends the old room first. That frees port 7790 for the new one, and
    // the guests hear the loss on their next poll.
    ASSERT_TRUE(host.Host(7790));
    Pump();
    EXPECT_EQ(host.GuestCount(), 0);
    for (auto& g : guests)
        EXPECT_EQ(g->got.back(), "lost CONNECTION LOST");
}

TEST_F(NetLinkTest, StartFailuresAndAStopOfNothing) {
    NetLink fresh;
    // Stop on a link that never started does nothing.
    fresh.Stop();
    EXPECT_FALSE(fresh.IsHost());
    EXPECT_FALSE(fresh.Built());
    EXPECT_EQ(fresh.Status(), "");

    StartHost();
    NetLink second;
    // The port is taken on the shared network. The role is set by the attempt and not by its
    // success, so IsHost stays true until another start or a Stop.
    EXPECT_FALSE(second.Host(7790));
    EXPECT_EQ(second.Status(), "COULD NOT OPEN PORT 7790");
    EXPECT_TRUE(second.IsHost());
    EXPECT_TRUE(second.Built()) << "a failed start leaves the link built but not running";
    // No Stop is needed between attempts: the failed join turns the same link from host to guest.
    EXPECT_FALSE(second.Join("memory", 0));
    EXPECT_EQ(second.Status(), "COULD NOT START");
    EXPECT_TRUE(second.IsGuest());
    EXPECT_FALSE(second.IsHost());

    // Without the lobby service's rendezvous, online rooms cannot open or be reached.
    EXPECT_FALSE(second.HostOnline());
    EXPECT_EQ(second.Status(), "COULD NOT OPEN THE ONLINE ROOM");
    // Like the role, the online mark outlives the failed start, and Stop clears it.
    EXPECT_TRUE(second.Online());
    EXPECT_FALSE(second.JoinOnline("0123abcd"));
    EXPECT_EQ(second.Status(), "COULD NOT REACH THE HOST");
    second.Stop();
    EXPECT_FALSE(second.Online());
}

TEST_F(NetLinkTest, MalformedMessagesFromAGuestAreDropped) {
    StartHost();
    Guest& g = Join();
    Pump();
    // Capturing starts after the connection, so the count covers the bad message alone.
    LogCapture log;
    // Type 1 is a hello and 0x06 its number 3; one byte is left where two strings belong, so
    // decoding fails. It goes through the transport directly because the link's own senders take
    // whole records. The guest stays connected.
    const std::vector<uint8_t> junk{1, 0x06, 0xFF};
    g.transport->Send(1, NetTransport::Channel::Reliable, junk);
    Pump();
    EXPECT_TRUE(hostGot.empty());
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_EQ(host.GuestCount(), 1);
}

TEST_F(NetLinkTest, TheFrameLoopPumpsABuiltLink) {
    StartHost();
    Guest& g = Join();
    // One frame is enough for both ends to see the connection, with no call to Pump.
    FrameLoop::Frame(1.0 / 60);
    EXPECT_EQ(host.GuestCount(), 1);
    EXPECT_TRUE(g.link.GuestConnected());
    // The host's Stop would reach the guest at its next poll, but the guest stops before the frame
    // that would poll it, so no loss is recorded.
    host.Stop();
    g.link.Stop();
    FrameLoop::Frame(1.0 / 60);
    EXPECT_TRUE(g.got == std::vector<std::string>{"connected"}) << "a stopped link is pumped no more";
}

TEST_F(NetLinkTest, TheFakeConnectionDelaysBothWays) {
    // Read when a link starts. They are back at zero before the guest joins, so only the host's
    // side is delayed: 100 ms of ping become 50 ms each way, and 0.1 becomes 10 %.
    NetLink::FakePingMs = 100;
    NetLink::FakeLoss = 0.1f;
    LogCapture log;
    StartHost();
    NetLink::FakePingMs = 0;
    NetLink::FakeLoss = 0;
    Guest& g = Join();
    bool logged = false;
    for (const auto& l : log.lines)
        logged |= l.text == "NET fake connection: +50 ms each way (ping +100), 10 % unreliable packets lost";
    EXPECT_TRUE(logged);
    // Frames of 10 ms. The host's first poll (at 10 ms) finds the connection and hands it on 50 ms
    // later, in the sixth frame.
    int frames = 0;
    // The limit of 100 frames ends the loop if the connection never comes.
    while (host.GuestCount() == 0 && frames < 100) {
        FrameLoop::Frame(0.01);
        ++frames;
    }
    EXPECT_EQ(frames, 6);
    EXPECT_TRUE(g.link.GuestConnected()) << "the guest's own side is plain";
    // The welcome leaves in the flush 50 ms on, and the guest's next poll takes it.
    host.SendWelcome(1, NetWelcome{});
    // The guest's list already holds connected, so a second entry is the welcome. It leaves in the
    // flush of the fifth frame, after that frame's polls, and is read in the sixth.
    for (frames = 0; g.got.size() < 2 && frames < 100; ++frames)
        FrameLoop::Frame(0.01);
    EXPECT_EQ(frames, 6);
}
