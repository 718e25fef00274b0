// One side of a room played between two game processes through the screens alone: the host opens a
// room with CREATE ROOM and starts it from the room screen, the guest types the code on the keypad and
// presses READY. Tests/Scripts/online-room-test.sh runs both against one vorbund-lobbyd; each side
// prints what it saw and the script compares them. Both tests are disabled in the normal run, since
// each needs the other process.
//
// Environment: VORBUND_E2E_DIR (a folder both sides share) and VORBUND_E2E_LOBBY (the lobby's port).
#include "Runtime/Net/NetLink.h"
#include "Runtime/Net/NetSim.h"
#include "Runtime/Net/OnlineLobby.h"
#include "Runtime/Net/OnlineScreen.h"
#include "Runtime/Net/RoomScreen.h"
#include "Tests/Runtime/Screens/LobbyFixture.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {
namespace fs = std::filesystem;

class OnlineRoomEndToEnd : public LobbyTest {
protected:
    void SetUp() override {
        const char* dir = std::getenv("VORBUND_E2E_DIR");
        const char* port = std::getenv("VORBUND_E2E_LOBBY");
        if (!dir || !port) GTEST_SKIP() << "run by online-room-test.sh";
        shared = dir;
        LobbyTest::SetUp();
        Log::SetConsole(true); // the script shows the game's log when a side fails
        LobbyClient::Shared().allowEmbedded = false;
        LobbyClient::Shared().SetServer("127.0.0.1", std::uint16_t(std::atoi(port)));
        OnlineLobby::ResetInstance();
    }
    void TearDown() override {
        if (shared.empty()) return;
        if (NetSim* sim = NetSim::Instance()) sim->StopNet("test over");
        NetLink::Get().Stop();
        OnlineLobby::Instance().Leave();
        LobbyTest::TearDown();
        LobbyClient::Shared().Disconnect();
    }

    static bool Until(const std::function<bool()>& done, double seconds) {
        return FramesOnRealClock(done, seconds, Dt);
    }
    /// The lobby past its splash, on the ONLINE layer reached from the online card.
    static OnlineScreen* OpenOnline() {
        GameFlow::BootShown = true;
        LobbyMenu* lobby = Open();
        Frames(1, Dt);
        Press(lobby->PlayButton());
        Press(lobby->ModeCardButton(2));
        Press(lobby->StartButton());
        return OnlineScreen::Instance();
    }
    static RoomScreen* RoomInMatchScene() {
        RoomScreen* room = RoomScreen::Instance();
        return InMatch() && room && room->IsOpen() ? room : nullptr;
    }
    /// The room face: neither searching nor connecting, with the seats built.
    static RoomScreen* RoomFace() {
        RoomScreen* room = RoomInMatchScene();
        return room && room->TeamsShown() && room->BuiltFor() > 0 ? room : nullptr;
    }
    static const MatchManager* Match() { return SceneManager::FindObjectOfType<MatchManager>(); }
    static bool GoalSeen() {
        const MatchManager* m = Match();
        return m && m->BlueScore() + m->OrangeScore() > 0;
    }
    /// What this side tells the script: one line, flushed at once.
    static void Say(const std::string& line) {
        std::printf("E2E %s\n", line.c_str());
        std::fflush(stdout);
    }
    void Mark(const std::string& name, const std::string& text = "") const {
        const fs::path tmp = shared / (name + ".tmp");
        std::ofstream(tmp) << text;
        fs::rename(tmp, shared / name);
    }
    bool WaitMark(const std::string& name, double seconds, std::string* text = nullptr) const {
        const bool ok = Until([&] { return fs::exists(shared / name); }, seconds);
        if (ok && text) std::getline(std::ifstream(shared / name), *text);
        return ok;
    }
    static std::string Score() {
        const MatchManager* m = Match();
        return m ? std::to_string(m->BlueScore()) + "-" + std::to_string(m->OrangeScore()) : "none";
    }

    fs::path shared;
};
} // namespace

TEST_F(OnlineRoomEndToEnd, DISABLED_HostOpensARoomAndStartsIt) {
    NetSim::BotDrives = true; // a bot drives the host's seat
    OnlineScreen* online = OpenOnline();
    ASSERT_TRUE(online);
    Press(online->TabButton(1));
    Press(online->CreateButton());
    ASSERT_TRUE(Until([] { return RoomFace() && RoomFace()->CodeShown(); }, 30))
        << "status " << (OnlineScreen::Instance() ? OnlineScreen::Instance()->StatusShown() : "(lobby gone)");
    RoomScreen* room = RoomFace();
    const std::string code = room->CodeText();
    ASSERT_EQ(code.size(), 6u) << code;
    Say("host room " + code);
    Mark("code", code);

    // The guest sits and says it is ready; START lets the match begin only then.
    ASSERT_TRUE(Until(
        [] {
            NetSim* sim = NetSim::Instance();
            return sim && sim->GuestTotal() == 1 && sim->AllReady() && RoomFace() &&
                   RoomFace()->ActionLook() != "button_primary_disabled";
        },
        60))
        << "the guest never sat down ready";
    NetSim* sim = NetSim::Instance();
    for (int s = 0; s < sim->SeatCount(); ++s)
        Say("host seat " + std::to_string(s) + " " + sim->SeatTeam(s) + " " +
            (sim->Kind(s) == NetSim::SeatKind::Me ? "me" : sim->Human(s) ? "player" : "bot"));
    Press(RoomFace()->ActionButton());
    ASSERT_TRUE(Until([] { return RoomScreen::Instance() && !RoomScreen::Instance()->IsOpen(); }, 10))
        << "the room stayed open after START";
    Say("host match started");

    ASSERT_TRUE(Until(&GoalSeen, 120)) << "no goal";
    Say("host goal " + Score());
    // Stay in the match until the guest has seen the goal too.
    EXPECT_TRUE(WaitMark("guest-done", 60));
}

TEST_F(OnlineRoomEndToEnd, DISABLED_GuestJoinsByTheTypedCode) {
    std::string code;
    ASSERT_TRUE(WaitMark("code", 90, &code)) << "the host never opened its room";
    OnlineScreen* online = OpenOnline();
    ASSERT_TRUE(online);
    Press(online->JoinRoomButton());
    for (char c : code)
        Press(online->Key(c - '0'));
    EXPECT_EQ(online->Typed(), code);
    Press(online->JoinKey());
    ASSERT_TRUE(Until([] { return RoomFace() != nullptr; }, 30))
        << "status " << (OnlineScreen::Instance() ? OnlineScreen::Instance()->StatusShown() : "(lobby gone)");
    RoomScreen* room = RoomFace();
    EXPECT_EQ(room->CodeText(), code);
    NetSim* sim = NetSim::Instance();
    Say("guest seat " + std::to_string(sim->MySlot()) + " " + sim->SeatTeam(sim->MySlot()));
    EXPECT_EQ(room->ActionLabel(), "label_ready");
    Press(room->ActionButton());
    // The host may start the moment it sees us ready, closing the room before we look again.
    ASSERT_TRUE(Until(
        [] {
            const RoomScreen* r = RoomScreen::Instance();
            return r && (!r->IsOpen() || r->ActionLabel() == "label_cancel");
        },
        10))
        << "READY never took";
    Say("guest ready");

    ASSERT_TRUE(Until([] { return RoomScreen::Instance() && !RoomScreen::Instance()->IsOpen(); }, 90))
        << "the host never started";
    Say("guest match started");
    ASSERT_TRUE(Until(&GoalSeen, 120)) << "no goal";
    Say("guest goal " + Score());
    Mark("guest-done");
}
