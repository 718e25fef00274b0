// The room over the orbiting arena, drawn by the real GL device: a 2v2 room hosted on the in-memory
// link with two guests that send the real message bytes.
#include "Runtime/Net/NetLink.h"
#include "Runtime/Net/NetSim.h"
#include "Runtime/Net/RoomScreen.h"
#include "Tests/Engine/Render/ScreenFixture.h"
#include "Tests/Runtime/Net/FakeEnd.h"
#include "Tests/Runtime/Screens/MatchScreensFixture.h"
#include "Tests/Runtime/Screens/MatchScreensShot.h"

TEST_F(Screen, TheRoomShowsBothTeamsOverTheOrbitingArena) {
    auto network = std::make_shared<MemoryTransport::Network>();
    NetLink::MakeTransport = [network](NetLink::Kind) -> std::unique_ptr<NetTransport> {
        return std::make_unique<MemoryTransport>(network);
    };
    {
        ArenaScreens arena(2);
        NetSim& sim = NetSim::Ensure();
        ASSERT_TRUE(sim.BeginHost(false, false));
        std::vector<std::unique_ptr<FakeEnd>> guests;
        for (const char* name : {"A", "B"}) {
            guests.push_back(std::make_unique<FakeEnd>(network));
            guests.back()->t.StartClient("memory", NetProtocol::Port);
            ArenaScreens::Frame();
            guests.back()->Pump();
            guests.back()->Hello(name);
            ArenaScreens::Frames(2);
        }
        guests[0]->Send(NetSeat{-1, 1});
        ArenaScreens::Frames(60);
        RoomScreen* room = RoomScreen::Instance();
        ASSERT_NE(room, nullptr);
        ASSERT_TRUE(room->IsOpen());
        ASSERT_EQ(room->StatusShown(), "label_st_waiting_ready");

        MatchScreensShot shots(*window);
        const auto [with, bare] =
            shots.WithAndWithout("room-2v2.png", [] { GameObject::Find("ROOM")->SetActive(false); });
        const Changes room2 = Compare(with, bare);
        constexpr int W = MatchScreensShot::W, H = MatchScreensShot::H;
        EXPECT_GT(room2.count, W * H * 9 / 10) << "the veil covers the arena";
        // Blue's cards on the left and Orange's on the right balance about the middle.
        EXPECT_NEAR(room2.centreX, W / 2.0, W * 0.05);
        sim.StopNet("test over");
        NetLink::Get().Stop();
    }
    NetLink::MakeTransport = nullptr;
    NetSim::ResetStatics();
}
