// World states recorded from a real bot match in the arena scene survive the trip through the wire.
#include "Runtime/Match/CarController.h"
#include "Runtime/Net/NetCodec.h"
#include "Tests/Content/ArenaTest.h"

#include <gtest/gtest.h>

namespace {
class NetCodecMatchTest : public ArenaTest {};
} // namespace

TEST_F(NetCodecMatchTest, RecordedStatesOfABotMatchComeBackEqual) {
    MatchManager* match = Load(2);
    ASSERT_NE(match, nullptr);
    for (CarController* car : match->Cars()) {
        car->useBot = true;
        car->SelectInput();
    }
    const SimWorld world(*match);
    ASSERT_EQ(world.Cars().size(), 4u);
    NetWriter bodyWriter, packetWriter;
    std::vector<NetPad> seats(4);
    int recorded = 0, moving = 0;
    for (int frame = 1; frame <= 60 * 8; ++frame) {
        Frames(1);
        // Samples every 15th of the 480 frames, which gives the 32 recorded states expected at the
        // end.
        if (frame % 15) continue;
        SimWorld::State saved = world.NewState();
        world.Save(saved, frame);
        // The remainder keeps the throttle within 0 to 126. The sampled frames 15, 30, 45 and 60
        // change seats 3, 2, 1 and 0 in turn, and earlier values stay, so the seats soon differ
        // from each other.
        seats[frame % 4].throttle = static_cast<int8_t>(frame % 127);
        const std::vector<uint8_t> body = NetCodec::StateBody(bodyWriter, saved);
        ASSERT_EQ(body.size(), static_cast<size_t>(NetCodec::BodyLength(4, 34)));
        // The lead runs from -985 to -520 here, so its sign has to survive the trip as well.
        const std::vector<uint8_t> packet = NetCodec::StatePacket(packetWriter, body, seats, frame - 1000);
        ASSERT_EQ(NetCodec::PacketTick(packet), frame);

        SimWorld::State got = world.NewState();
        std::vector<NetPad> pads(4);
        int lead = 0;
        ASSERT_TRUE(NetCodec::ReadStatePacket(packet, got, pads, lead)) << "frame " << frame;
        EXPECT_EQ(lead, frame - 1000);
        EXPECT_EQ(pads, seats);
        const SimWorld::Diff d = world.Compare(saved, got, 0);
        EXPECT_EQ(d.pos, 0) << frame;
        EXPECT_EQ(d.rot, 0) << frame;
        EXPECT_EQ(d.vel, 0) << frame;
        EXPECT_EQ(d.spin, 0) << frame;
        EXPECT_EQ(d.what, "") << frame;
        // Encoding the decoded state again compares the whole body byte for byte, beyond the
        // differences that Compare reports.
        EXPECT_EQ(NetCodec::StateBody(bodyWriter, got), body) << "every field came back, frame " << frame;
        ++recorded;
        // Counts the samples in which car 0 is faster than 1, so that a match standing still
        // cannot pass.
        moving += saved.cars[0].vel.Magnitude() > 1.0f;
    }
    EXPECT_EQ(recorded, 32);
    EXPECT_GT(moving, 10) << "the states come from a match in play";

    // A decoded state loads into the world and saves back the same.
    SimWorld::State last = world.NewState();
    world.Save(last, 7);
    const std::vector<uint8_t> body = NetCodec::StateBody(bodyWriter, last);
    SimWorld::State decoded = world.NewState();
    NetReader r(body);
    ASSERT_TRUE(NetCodec::ReadState(r, decoded));
    // No frame runs between the load and the second save, and both saves use tick 7, so a
    // difference in the bytes can only come from the round trip itself.
    world.Load(decoded);
    SimWorld::State again = world.NewState();
    world.Save(again, 7);
    EXPECT_EQ(NetCodec::StateBody(bodyWriter, again), body);
}
