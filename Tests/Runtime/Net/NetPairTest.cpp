#include "Tests/Runtime/Net/NetPair.h"
#include "Runtime/Match/ArenaBounds.h"
#include "Runtime/Match/BallController.h"
#include "Tests/TestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace {
using NetPairing::NetPair;

struct Link {
    int oneWayMs;
    float loss;
};

bool Exact(const SimWorld::Diff& d) {
    return d.pos == 0.0f && d.rot == 0.0f && d.vel == 0.0f && d.spin == 0.0f && d.what.empty();
}

/// A bot match between a host and a guest: goals forced now and then into the host's world, a
/// short match, and checks after every guest frame.
class NetPairTest : public EngineTest, public ::testing::WithParamInterface<Link> {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        NetSim::BotDrives = true;
        NetSim::AutoStart = true;
        NetSim::TestMatchSeconds = 12.0f;
    }
    void TearDown() override {
        NetSim::ResetStatics();
        EngineTest::TearDown();
    }

    /// In the host's turn, once a kickoff has been played for a while: the ball flies into a goal.
    void ForceGoals(NetPair& pair) {
        NetSim& host = *pair.host.sim;
        if (!host.Playing() || pair.match->Save().phase != MatchManager::Phase::Playing) {
            playingSince = -1;
            return;
        }
        if (playingSince < 0) playingSince = host.Tick();
        // Two goals make a tie for overtime, where the third wins.
        if (forced >= 3 || host.Tick() - playingSince < 240) return;
        if (forced == 2 && !pair.match->Save().overtime) return;
        BallController* ball = pair.world->Ball();
        BallController::State b = ball->Save();
        const float side = forced % 2 == 0 ? -1.0f : 1.0f;
        b.pos = {0.0f, 2.0f, side * (ArenaBounds::HZ - 4.0f)};
        b.vel = {0.0f, 0.0f, side * 30.0f};
        b.spin = {};
        ball->Load(b);
        pair.world->Save(pair.hostStates[host.Tick()], host.Tick());
        news.insert(host.Tick());
        forced += 1;
        playingSince = -1;
    }

    /// In the guest's turn, after its frame.
    void Check(NetPair& pair) {
        NetSim& guest = *pair.guest.sim;
        for (NetSmooth* s : guest.Smoothing()) {
            maxOffset = std::max(maxOffset, s->OffsetPosition().Magnitude());
            EXPECT_LE(s->OffsetPosition().Magnitude(), NetSmooth::SnapDistance);
        }
        const int received = guest.Count().StatesReceived;
        if (received == seenStates) return;
        seenStates = received;
        Converged(pair);
    }

    /// From the last host state the guest applied, every tick it then stepped with the pads the host
    /// used too is the host's world within the prediction tolerances.
    void Converged(NetPair& pair) {
        NetSim& guest = *pair.guest.sim;
        const int from = guest.StateTick();
        const auto start = pair.hostStates.find(from);
        if (start == pair.hostStates.end()) return;
        // A prediction found right stays, with its small errors; only a corrected tick is the host's own.
        const SimWorld::State* at = guest.Saved(from);
        if (!at) return;
        if (!Exact(pair.world->Compare(*at, start->second, 0.0f))) return;
        anchors += 1;
        for (int t = from + 1; t < guest.Tick(); ++t) {
            const auto pads = pair.hostPads.find(t - 1);
            const auto host = pair.hostStates.find(t);
            const SimWorld::State* mine = guest.Saved(t);
            if (pads == pair.hostPads.end() || host == pair.hostStates.end() || !mine) return;
            if (pads->second != guest.UsedPads(t - 1) || news.count(t)) return;
            const MatchManager::State& m = host->second.match;
            if (m.blue != start->second.match.blue || m.orange != start->second.match.orange) return;
            // Same start, same pads: the same world, not merely a close one.
            const SimWorld::Diff d = pair.world->Compare(*mine, host->second, 0.0f);
            worst.Grow(d);
            checked += 1;
            EXPECT_TRUE(Exact(d)) << "tick " << t << " from " << from << ": " << d.ToString();
        }
    }

    int playingSince = -1;
    int forced = 0;
    std::set<int> news;
    int seenStates = 0;
    int checked = 0;
    int anchors = 0;
    float maxOffset = 0.0f;
    SimWorld::Diff worst;
    TempDataDir data;
};
} // namespace

TEST_P(NetPairTest, TheGuestFollowsTheHostThroughAMatch) {
    LogCapture log;
    NetPair pair(1, GetParam().oneWayMs, GetParam().loss);
    ASSERT_TRUE(pair.Begin());
    pair.BeforeHostFrame = [&] { ForceGoals(pair); };
    pair.AfterGuestFrame = [&] { Check(pair); };
    int frames = 0;
    for (; frames < 4000 && pair.guest.ends == 0; ++frames)
        pair.Frame();
    for (int i = 0; i < 30; ++i)
        pair.Frame();

    const NetSim::Counters& c = pair.guest.sim->Count();
    EXPECT_EQ(pair.host.ends, 1) << "frames " << frames;
    EXPECT_EQ(pair.guest.ends, 1);
    EXPECT_EQ(pair.host.goals.size(), 3u);
    EXPECT_EQ(pair.host.overtimes, 1);
    EXPECT_EQ(pair.guest.goals, pair.host.goals) << "each goal announced once, none missed";
    EXPECT_EQ(pair.guest.overtimes, pair.host.overtimes);
    EXPECT_EQ(pair.guest.world.match.blue, pair.host.world.match.blue);
    EXPECT_EQ(pair.guest.world.match.orange, pair.host.world.match.orange);
    EXPECT_GT(c.StatesReceived, 300);
    EXPECT_GT(c.Right + c.Rollbacks, 300);
    EXPECT_GT(checked, 500) << "ticks compared once their inputs were known";
    EXPECT_TRUE(Exact(worst)) << worst.ToString();
    EXPECT_GT(anchors, 50) << "corrections followed";
    EXPECT_LE(c.CorrWorst, NetSmooth::SnapDistance);
    std::string errors;
    for (const LogCapture::Line& l : log.lines)
        if (l.level == LogLevel::Error || l.level == LogLevel::Warning) errors += l.text + "\n";
    EXPECT_EQ(errors, "");
    std::printf(
        "one way %d ms, loss %.0f %%: %d frames, states %d, right %d, rollbacks %d (host input %d, world "
        "%d), replayed %d, max replay %.2f ms, worst correction %.1f cm, max drawn offset %.1f cm, %d ticks "
        "compared, worst %s, ping %.0f ms\n",
        GetParam().oneWayMs, GetParam().loss * 100.0f, frames, c.StatesReceived, c.Right, c.Rollbacks,
        c.ByHostInput, c.ByWorld, c.ReplayedTicks, c.ReplayMsMax, c.CorrWorst * 100.0f, maxOffset * 100.0f,
        checked, worst.ToString().c_str(), pair.guest.sim->RttTicks() * 1000.0f / 120.0f);
}

INSTANTIATE_TEST_SUITE_P(Latency, NetPairTest,
                         ::testing::Values(Link{0, 0.1f}, Link{50, 0.1f}, Link{150, 0.1f}),
                         [](const ::testing::TestParamInfo<Link>& i) {
                             return std::to_string(i.param.oneWayMs) + "msOneWay";
                         });
