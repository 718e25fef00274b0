// The link on real ENet sockets, on 127.0.0.1 and ports the system picks, so parallel runs never meet.
#include "Engine/Net/EnetTransport.h"
#include "Engine/Net/RelayTransport.h"
#include "Runtime/Net/NetLink.h"
#include "Tests/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <thread>

namespace {
/// The lobby service's part, as a table in the test.
class TableRendezvous : public RelayRendezvous {
public:
    // A second registration under one name overwrites the first, so a lookup finds the latest
    // port.
    bool Register(const std::string& socketName, uint16_t port) override {
        table[socketName] = port;
        return true;
    }
    void Unregister(const std::string& socketName) override { table.erase(socketName); }
    // Answers through done before it returns, so the joining link hears the result during its own
    // call or poll. Only the user id host-1 is known, and its room must also be registered; any
    // other pair gives nullopt, which the link later reports as NO HOST THERE.
    void Resolve(const std::string& hostUserId, const std::string& socketName, Resolved done) override {
        const auto it = table.find(socketName);
        if (hostUserId == "host-1" && it != table.end())
            done(Endpoint{"127.0.0.1", it->second});
        else
            done(std::nullopt);
    }
    std::map<std::string, uint16_t> table;
};

class NetLinkEnetTest : public ::testing::Test {
protected:
    // The factory is static and captures this fixture, so TearDown has to clear it. Relay
    // transports also receive a pointer to the fixture's rendezvous table.
    void SetUp() override {
        Log::SetConsole(false);
        NetLink::MakeTransport = [this](NetLink::Kind kind) -> std::unique_ptr<NetTransport> {
            if (kind == NetLink::Kind::Relay)
                return std::make_unique<RelayTransport>(NetLink::SocketName, &rendezvous, "127.0.0.1");
            return std::make_unique<EnetTransport>("127.0.0.1");
        };
    }
    void TearDown() override {
        // Both links stop while the factory and the rendezvous table still exist, since stopping
        // an online host withdraws its entry from that table.
        guest.Stop();
        host.Stop();
        NetLink::MakeTransport = nullptr;
        Log::SetConsole(true);
    }
    /// Pumps both links until done holds, for at most three seconds.
    bool PumpUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        // The condition is tested before the deadline and before each round. Both links poll
        // before either flushes, so what a handler sends during a poll, such as the guest's hello,
        // goes out in the same round.
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            host.Poll();
            guest.Poll();
            host.Flush();
            guest.Flush();
            // Gives the sockets time to deliver without spinning; three seconds then allow at most
            // about 3000 rounds.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    void Wire() {
        host.HelloReceived.Subscribe([this](int id, const NetHello& h) {
            helloFrom = id;
            hello = h;
        });
        host.InputsReceived.Subscribe([this](int, const std::vector<uint8_t>& d) { inputs = d.size(); });
        host.GuestLeft.Subscribe([this](int id) { left = id; });
        // The hello waits for Connected because a guest's sends before that point are dropped, not
        // queued.
        guest.Connected.Subscribe([this] { guest.SendHello(NetHello{3, "Guest", "octane"}); });
        guest.WelcomeReceived.Subscribe([this](const NetWelcome& w) { welcomes.push_back(w); });
        guest.StateReceived.Subscribe([this](const std::vector<uint8_t>& d) { state = d; });
        guest.Lost.Subscribe([this](const std::string& why) { lost = why; });
    }

    // Declared before the links and so destroyed after them, because relay transports keep its
    // address.
    TableRendezvous rendezvous;
    NetLink host, guest;
    // -1 means nothing has happened yet; the waits below test for an id of 0 or more.
    int helloFrom = -1, left = -1;
    size_t inputs = 0;
    NetHello hello;
    std::vector<NetWelcome> welcomes;
    std::vector<uint8_t> state;
    std::string lost;
};
} // namespace

TEST_F(NetLinkEnetTest, HelloWelcomeStateAndAGracefulKick) {
    Wire();
    // Port 0 lets the system choose, and host.Port() then gives the port that was really opened.
    ASSERT_TRUE(host.Host(0));
    const uint16_t port = host.Port();
    ASSERT_NE(port, 0);
    ASSERT_TRUE(guest.Join("127.0.0.1", port));
    ASSERT_TRUE(PumpUntil([&] { return helloFrom >= 0; }));
    EXPECT_EQ(hello, (NetHello{3, "Guest", "octane"}));
    EXPECT_TRUE(guest.GuestConnected());

    NetWelcome roster;
    roster.Accepted = true;
    roster.TeamSize = 1;
    roster.Cars = "octane,dominus";
    host.SendWelcome(helloFrom, roster);
    const std::vector<uint8_t> packet(1115, 0x5A);
    host.SendState(helloFrom, packet);
    guest.SendInputs(std::vector<uint8_t>(75, 1));
    // The three messages may arrive in different rounds, so the wait ends only when each has been
    // seen.
    ASSERT_TRUE(PumpUntil([&] { return !state.empty() && !welcomes.empty() && inputs > 0; }));
    EXPECT_EQ(state, packet);
    EXPECT_EQ(welcomes[0], roster);
    EXPECT_EQ(inputs, 75u);

    NetWelcome no;
    no.Reason = "THE ROOM IS FULL";
    host.SendWelcome(helloFrom, no);
    // The kick follows the refusal without a pump in between, so it must let queued messages out
    // before it closes the connection. It also raises GuestLeft on the host, which the wait below
    // relies on.
    host.Kick(helloFrom);
    ASSERT_TRUE(PumpUntil([&] { return !lost.empty() && left >= 0; }));
    ASSERT_EQ(welcomes.size(), 2u) << "the refusal arrives before the connection ends";
    EXPECT_EQ(welcomes[1].Reason, "THE ROOM IS FULL");
    EXPECT_EQ(lost, "CONNECTION LOST");
    EXPECT_EQ(left, helloFrom);
    EXPECT_EQ(host.GuestCount(), 0);
}

TEST_F(NetLinkEnetTest, AnOnlineRoomIsFoundThroughTheRendezvous) {
    Wire();
    ASSERT_TRUE(host.HostOnline());
    EXPECT_EQ(host.Status(), "HOSTING ONLINE");
    // The entry is counted first, because indexing the map with a missing name would insert a port
    // of 0.
    ASSERT_EQ(rendezvous.table.count("Vorbund"), 1u);
    EXPECT_EQ(rendezvous.table["Vorbund"], host.Port());

    // The join itself starts well even for an unknown host; the failure comes afterwards through
    // Lost.
    ASSERT_TRUE(guest.JoinOnline("someone-else"));
    ASSERT_TRUE(PumpUntil([&] { return !lost.empty(); }));
    EXPECT_EQ(lost, "NO HOST THERE");

    // Emptied so that the last wait of this test sees the new loss and not this one.
    lost.clear();
    ASSERT_TRUE(guest.JoinOnline("host-1"));
    EXPECT_EQ(guest.Status(), "CONNECTING ONLINE");
    ASSERT_TRUE(PumpUntil([&] { return helloFrom >= 0; }));
    // The relay carries no unreliable message over its datagram limit.
    host.SendState(helloFrom, std::vector<uint8_t>(1180, 1));
    // Small enough to be carried, which puts the limit somewhere from 1100 to 1179 bytes. The
    // handler keeps only the latest state, and the size tells the two packets apart.
    host.SendState(helloFrom, std::vector<uint8_t>(1100, 2));
    ASSERT_TRUE(PumpUntil([&] { return !state.empty(); }));
    EXPECT_EQ(state.size(), 1100u);

    // The room leaves the table within Stop itself, with no pump needed; the guest learns of it
    // only when it polls.
    host.Stop();
    EXPECT_EQ(rendezvous.table.count("Vorbund"), 0u) << "a closed room is withdrawn";
    ASSERT_TRUE(PumpUntil([&] { return !lost.empty(); }));
    EXPECT_EQ(lost, "CONNECTION LOST") << "the host's Stop tells the guest at once";
}

TEST_F(NetLinkEnetTest, AFourthGuestHearsNoAtOnce) {
    ASSERT_TRUE(host.Host(0));
    std::vector<std::unique_ptr<NetLink>> others;
    for (int i = 0; i < 3; ++i) {
        others.push_back(std::make_unique<NetLink>());
        ASSERT_TRUE(others.back()->Join("127.0.0.1", host.Port()));
    }
    auto pumpAll = [&] {
        for (auto& o : others)
            o->Poll();
        for (auto& o : others)
            o->Flush();
    };
    // The fixture pumps only its own two links, so the three others are pumped inside the
    // condition, which runs before every round.
    ASSERT_TRUE(PumpUntil([&] {
        pumpAll();
        return host.GuestCount() == 3;
    }));
    ASSERT_TRUE(guest.Join("127.0.0.1", host.Port()));
    // Subscribing after Join is early enough, because the loss is raised while polling.
    guest.Lost.Subscribe([this](const std::string& why) { lost = why; });
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(PumpUntil([&] {
        pumpAll();
        return !lost.empty();
    })) << "refused long before the ten-second time-out";
    // PumpUntil alone would accept three seconds; this holds the refusal to two.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(host.GuestCount(), 3);
    for (auto& o : others)
        EXPECT_TRUE(o->GuestConnected());
}
