/*
 * Puts a simulator around an in-memory transport and checks when, in what order and whether
 * messages arrive. All transports of a test share one network, and time is a plain number that the
 * loops advance by 1 ms, so delays can be compared exactly and nothing sleeps. The simulator moves
 * traffic when its side is polled, so the loops keep draining a side even where its events are of
 * no interest. The tests cover delay, loss, and the order of a last message and the disconnect or
 * stop behind it.
 */
#include "Engine/Net/LatencySimulator.h"
#include "Engine/Net/MemoryTransport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {
using Kind = NetTransport::Event::Kind;
using Channel = NetTransport::Channel;

/// A plain server and a client, either side behind a simulator, on a clock the test sets (ms).
class LatencySimulatorTest : public ::testing::Test {
protected:
    // The clock is read through the fixture, so a wrapped transport must not outlive it. The seed
    // fixes which messages are lost, which makes a run repeatable.
    std::unique_ptr<NetTransport> Wrap(int oneWayMs, float loss, uint32_t seed = 1) {
        return std::make_unique<LatencySimulator>(std::make_unique<MemoryTransport>(network), oneWayMs, loss, seed,
                                                  [this] { return now; });
    }
    std::unique_ptr<NetTransport> Plain() { return std::make_unique<MemoryTransport>(network); }
    /// Every event either side has now.
    static std::vector<NetTransport::Event> Drain(NetTransport& t) {
        // Tests also call this on a sender just after Send and ignore the result, because polling
        // and flushing are what move its traffic along.
        std::vector<NetTransport::Event> out;
        NetTransport::Event e;
        while (t.Poll(e))
            out.push_back(e);
        t.Flush();
        return out;
    }
    /// Runs both sides until t, in 1 ms steps, and says when each event first showed.
    void RunUntil(double t, NetTransport& a, NetTransport& b, std::vector<double>* aAt = nullptr,
                  std::vector<double>* bAt = nullptr) {
        // The clock stops one step past t: from 0 with t = 60 it ends at 61. Events other than
        // received messages are polled and dropped, so a caller no longer sees the connect
        // afterwards.
        for (; now <= t; now += 1) {
            for (auto& e : Drain(a))
                if (aAt && e.kind == Kind::Received) aAt->push_back(now);
            for (auto& e : Drain(b))
                if (bAt && e.kind == Kind::Received) bAt->push_back(now);
        }
    }

    std::shared_ptr<MemoryTransport::Network> network = std::make_shared<MemoryTransport::Network>();
    double now = 0;
};
} // namespace

TEST_F(LatencySimulatorTest, HalfThePingEachWayMakesTheWholePing) {
    auto server = Plain();
    auto client = Wrap(50, 0);
    ASSERT_TRUE(server->StartServer(7, 4));
    ASSERT_TRUE(client->StartClient("mem", 7));
    NetTransport::Event e;
    int serverSide = 0;
    for (; now < 200; now += 1) {
        if (server->Poll(e) && e.kind == Kind::Connected) serverSide = e.connection;
        // Leaves before the clock is advanced, so now is still the moment the client's first event
        // showed, and e still holds that event.
        if (client->Poll(e)) break;
    }
    EXPECT_EQ(e.kind, Kind::Connected);
    EXPECT_EQ(now, 50) << "the connection's news waits too";
    const int toServer = e.connection;

    const double sentAt = now;
    const std::vector<uint8_t> ping{1};
    client->Send(toServer, Channel::Unreliable, ping);
    double serverGot = -1, clientGot = -1;
    // Takes at most one event a call and notes the time itself, since the loop advances the clock
    // once more before it ends.
    auto pollClient = [&] {
        if (client->Poll(e) && e.kind == Kind::Received) clientGot = now;
    };
    // Within one millisecond: the client, then the server answering at once, then the client again.
    for (; now < sentAt + 300 && clientGot < 0; now += 1) {
        pollClient();
        if (server->Poll(e) && e.kind == Kind::Received) {
            serverGot = now;
            server->Send(serverSide, Channel::Reliable, e.data);
        }
        // Lets the simulator take in the reply in the millisecond it was sent. The ping leaves at
        // 50 and arrives at 100, and the answer is due at 150. Picked up one step later, it would
        // come at 151.
        pollClient();
    }
    EXPECT_EQ(serverGot - sentAt, 50);
    EXPECT_EQ(clientGot - sentAt, 100);
}

TEST_F(LatencySimulatorTest, LossTakesOnlyUnreliableMessages) {
    auto server = Wrap(0, 0.1f, 42);
    auto client = Plain();
    ASSERT_TRUE(server->StartServer(7, 4));
    ASSERT_TRUE(client->StartClient("mem", 7));
    std::vector<NetTransport::Event> ev = Drain(*server);
    ASSERT_EQ(ev.size(), 1u);
    const int id = ev[0].connection;
    const std::vector<uint8_t> msg{9};
    int reliable = 0, unreliable = 0;
    for (int i = 0; i < 2000; ++i) {
        // Odd rounds are reliable and even ones unreliable, 1000 of each. A loss of 0.1 leaves
        // about 900 unreliable ones, and the bounds allow 50 either way, roughly five standard
        // deviations.
        server->Send(id, i % 2 ? Channel::Reliable : Channel::Unreliable, msg);
        Drain(*server);
        for (auto& e : Drain(*client))
            if (e.kind == Kind::Received) (e.channel == Channel::Reliable ? reliable : unreliable)++;
    }
    EXPECT_EQ(reliable, 1000);
    EXPECT_GT(unreliable, 850);
    EXPECT_LT(unreliable, 950);
}

TEST_F(LatencySimulatorTest, ARefusalStillArrivesBeforeTheKick) {
    auto server = Wrap(50, 0);
    auto client = Plain();
    ASSERT_TRUE(server->StartServer(7, 4));
    ASSERT_TRUE(client->StartClient("mem", 7));
    RunUntil(60, *server, *client);
    // The first connection's number is written out because RunUntil has already dropped the
    // connect event that carried it.
    const int id = 1;
    const std::vector<uint8_t> refusal{2, 0};
    server->Send(id, Channel::Reliable, refusal);
    // Asked for in the same millisecond as the send. If only the message were delayed, the client
    // would be cut off before the refusal reached it.
    server->Disconnect(id, true);
    std::vector<Kind> seen;
    for (; now < 200; now += 1) {
        Drain(*server);
        for (auto& e : Drain(*client))
            seen.push_back(e.kind);
    }
    EXPECT_EQ(seen, (std::vector<Kind>{Kind::Received, Kind::Disconnected}));
}

TEST_F(LatencySimulatorTest, StopHandsOnWhatIsStillQueued) {
    auto server = Wrap(50, 0);
    auto client = Plain();
    ASSERT_TRUE(server->StartServer(7, 4));
    ASSERT_TRUE(client->StartClient("mem", 7));
    RunUntil(60, *server, *client);
    const std::vector<uint8_t> last{3};
    server->Send(1, Channel::Reliable, last);
    // The clock stands at 61 and the message is not due before 111. As time does not move again,
    // it can only arrive because Stop passes it on, ahead of the disconnect.
    server->Stop();
    std::vector<Kind> seen;
    for (auto& e : Drain(*client))
        seen.push_back(e.kind);
    EXPECT_EQ(seen, (std::vector<Kind>{Kind::Received, Kind::Disconnected}));
}
