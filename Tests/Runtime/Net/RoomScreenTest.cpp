// The room screen over the real arena as the game starts it, watching real sessions: a host with
// scripted guests that send the real message bytes, and a host and a guest session side by side in one
// process (the pair), for what a guest sees.
#include "Engine/Render/Camera.h"
#include "Engine/UI/Button.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/UiImage.h"
#include "Runtime/Control/TouchControls.h"
#include "Runtime/Match/GameSettings.h"
#include "Runtime/Net/RoomCodeBadge.h"
#include "Runtime/Net/RoomScreen.h"
#include "Runtime/Presentation/CarCamera.h"
#include "Runtime/Screens/MatchHud.h"
#include "Runtime/Screens/PauseMenu.h"
#include "Runtime/Screens/UiKit.h"
#include "Tests/Runtime/Net/NetPair.h"
#include "Tests/Runtime/Net/NetSimWorld.h"
#include "Tests/Runtime/Net/OnlineSimWorld.h"

#include <functional>

namespace {
using NetPairing::NetPair;

// A card shows its selection by sprite when it has one and by colour when it does not, so both
// looks are understood.
bool Selected(const UiImage& card) {
    return card.sprite ? card.sprite->name == "card_selected" : card.color == UiKit::SelectedCard;
}

/// What one face of the screen shows.
struct Face {
    // For a closed screen the other fields are not compared. The search key counts only when
    // search is set, and the timer text only when timer is set; elsewhere they stay empty.
    bool open;
    bool teams, search, status, action, code, timer;
    const char* searchKey;
    const char* leave;
    const char* timerText;
    const char* title;
};

// Stops after the first check for a closed screen, whose labels mean nothing. The timer and the
// search status are read only while the search panel is up.
void ExpectFace(const RoomScreen& r, const Face& f) {
    EXPECT_EQ(r.IsOpen(), f.open);
    if (!f.open) return;
    EXPECT_EQ(r.TeamsShown(), f.teams);
    EXPECT_EQ(r.SearchShown(), f.search);
    EXPECT_EQ(r.StatusLineShown(), f.status);
    EXPECT_EQ(r.ActionButton()->gameObject().ActiveSelf(), f.action);
    EXPECT_EQ(r.CodeShown(), f.code);
    if (f.search) {
        EXPECT_EQ(r.TimerShown(), f.timer);
        EXPECT_EQ(r.SearchStatusShown(), f.searchKey);
    }
    if (f.timer) {
        EXPECT_EQ(r.TimerText(), f.timerText);
    }
    EXPECT_EQ(r.LeaveLabel(), f.leave);
    EXPECT_EQ(r.TitleShown(), f.title);
}

constexpr Face Closed{false, false, false, false, false, false, false, "", "", "", ""};
// The room with its teams, status line and action button, and with no search, code or clock. A
// guest who is in the room has the same face, so the guest test uses it too.
constexpr Face HostRoom{true, true, false, true, true, false, false, "", "label_lobby", "", "label_room"};

class RoomScreenTest : public NetSimWorld {
protected:
    void SetUp() override {
        NetSimWorld::SetUp();
        Input::Install();
        // A touch screen has been used: the overlay shows whenever it is asked to.
        TouchControls::FingerSeen = true;
    }
    void TearDown() override {
        TouchControls::FingerSeen = false;
        NetSimWorld::TearDown();
    }
    static RoomScreen* Room() { return RoomScreen::Instance(); }
    /// Long enough for the room's next refresh.
    void Settle() { Step(8); }
    // Holds the key for one step and releases it for another, so the game sees both the press and
    // the release, and a later call is a new press.
    void Press(Key k) {
        Input::Devices().keyboard.Set(k, true);
        Step();
        Input::Devices().keyboard.Set(k, false);
        Step();
    }
    /// What the room covers in the arena.
    struct Overlays {
        MatchHud* hud;
        PauseMenu* pause;
        TouchControls* touch;
        CarCamera* follow;
    };
    /// The game in a 1v1 arena half a second into its kickoff, before any session.
    Overlays Kickoff() {
        Start({}, 1);
        Frames(30);
        return {MatchHud::Instance(), PauseMenu::Instance(), TouchControls::Instance(),
                SceneManager::FindObjectOfType<CarCamera>()};
    }
    // The message leaves the seat as it is (-1) and sets ready (1). The two steps give the host
    // time to take it in before the caller goes on.
    FakeEnd& Ready(const std::string& name) {
        FakeEnd& p = Seated(name);
        p.Send(NetSeat{-1, 1});
        Step(2);
        return p;
    }
};
} // namespace

TEST_F(RoomScreenTest, TheArenaMakesOneClosedRoomScreenAtItsStart) {
    Start({}, 1);
    Frames(3);
    RoomScreen* r = Room();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->gameObject().Name(), "ROOM_SCREEN");
    EXPECT_FALSE(r->IsOpen());
    // The arena has made the screen already, so this call must find it and not add a second one.
    RoomScreen::Ensure();
    EXPECT_EQ(SceneManager::FindObjectsOfType<RoomScreen>(true).size(), 1u);
    EXPECT_FALSE(MatchHud::Instance()->Hidden());
}

TEST_F(RoomScreenTest, TheHostsFaces) {
    const Face search{true, false, true, false, false, false, true, "label_st_searching", "label_cancel", "1:00",
                      "label_quick_match"};
    // Starts as a copy of the search face, so the clock is the one thing that differs between the
    // first and the last second.
    Face lastSecond = search;
    lastSecond.timerText = "0:01";
    Face quickRoom = HostRoom;
    quickRoom.title = "label_quick_match";
    struct Case {
        const char* what;
        std::function<void()> run;
        Face face;
    } cases[] = {
        {"no session",
         [&] {
             Start({}, 1);
             Frames(2);
         },
         Closed},
        {"a quick host alone",
         [&] {
             Host(1, true);
             Step();
         },
         search},
        {"a quick host with a quarter second left",
         [&] {
             // The frames that follow are 239 of a quarter second, 59.75 seconds in all. Of the 60
             // seconds a quarter is left, and the clock rounds that up to 0:01.
             Host(1, true);
             Frames(239, 0.25);
         },
         lastSecond},
        {"a quick host's first guest starts the match",
         [&] {
             // Nobody presses START here: the seated guest is enough for a quick host, so the
             // screen closes by itself.
             Host(1, true);
             Seated("A");
             Step();
         },
         Closed},
        {"a quick host back in the room with its guest",
         [&] {
             // After the match the quick host gets the room with its teams and not the search
             // again. Only the title still says that it is a quick match.
             NetSim& sim = Host(1, true);
             Seated("A");
             sim.RequestRoom();
             Settle();
         },
         quickRoom},
        {"a LAN host in its room",
         [&] {
             Host(1);
             Settle();
         },
         HostRoom},
        {"a host whose session stopped",
         [&] {
             Host(1);
             Settle();
             NetSim::Instance()->StopNet("test");
             Step();
         },
         Closed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case gets a world of its own. The first TearDown ends the world that the test
        // framework set up, and the framework's own TearDown ends the one from the last SetUp, so
        // the calls stay paired.
        TearDown();
        SetUp();
        c.run();
        ASSERT_NE(Room(), nullptr);
        ExpectFace(*Room(), c.face);
    }
}

TEST_F(RoomScreenTest, TheSearchClockCountsWholeSecondsUp) {
    // Seconds are rounded up to the next whole one: 59.2 still reads 1:00, and 0.2 reads 0:01, so
    // 0:00 appears only when no time is left. Minutes carry over, as 125 gives 2:05.
    struct Case {
        float left;
        const char* shown;
    } cases[] = {{60.0f, "1:00"}, {59.2f, "1:00"}, {59.0f, "0:59"}, {0.2f, "0:01"}, {0.0f, "0:00"}, {125.0f, "2:05"}};
    for (const Case& c : cases)
        EXPECT_EQ(RoomScreen::SearchClock(c.left), c.shown) << c.left;
}

TEST_F(RoomScreenTest, SeatCardsSitByTeamAndSeatCount) {
    for (int teams : {1, 2}) {
        SCOPED_TRACE(teams);
        TearDown();
        SetUp();
        NetSim& sim = Host(teams);
        Settle();
        RoomScreen& r = *Room();
        const int seats = sim.SeatCount();
        ASSERT_EQ(seats, 2 * teams);
        ASSERT_EQ(r.Seats().size(), static_cast<size_t>(seats));
        EXPECT_EQ(r.BuiltFor(), seats);
        std::map<std::string, int> onSide;
        for (int i = 0; i < seats; ++i) {
            UiImage* card = r.Seats()[static_cast<size_t>(i)].Get();
            ASSERT_NE(card, nullptr);
            EXPECT_EQ(card->gameObject().Name(), "SEAT " + std::to_string(i));
            const std::string team = sim.SeatTeam(i);
            // Counts the cards of a team in seat order: the first one of a side gets 0 and the
            // second 1, which picks the upper or the lower place below.
            const int nth = onSide[team]++;
            const Vector2 at = card->Rect()->anchoredPosition;
            EXPECT_EQ(at.x, team == "Blue" ? -440.0f : 440.0f) << i;
            // In a 2v2 the two cards of a side are 180 apart and 160 high, which leaves a gap of
            // 20. With one card a side there is a single place at -20.
            EXPECT_EQ(at.y, seats < 4 ? -20.0f : nth == 0 ? 55.0f : -125.0f) << i;
            EXPECT_EQ(card->Rect()->sizeDelta, (Vector2{720.0f, 160.0f}));
        }
        Transform* teamsRoot = GameObject::Find("TEAMS") ? &GameObject::Find("TEAMS")->transform() : nullptr;
        ASSERT_NE(teamsRoot, nullptr);
        EXPECT_NE(teamsRoot->Find("TEAM BLUE"), nullptr);
        EXPECT_NE(teamsRoot->Find("TEAM ORANGE"), nullptr);
        // That is 4 children for two seats and 6 for four. A card left over from an earlier build
        // would make the number too high.
        EXPECT_EQ(teamsRoot->ChildCount(), seats + 2) << "one panel a side and a card a seat";
    }
}

TEST_F(RoomScreenTest, TheHostSeesWhoSitsWhereAndWhoIsReady) {
    NetSim& sim = Host(2);
    FakeEnd& a = Seated("A");
    Seated("B");
    a.Send(NetSeat{-1, 1});
    Settle();
    // The table below goes by seat, so the seats are fixed first: the host sits in 0, guest 1 in
    // 2, guest 2 in 3, and a bot is left in 1.
    ASSERT_EQ(sim.GuestById(1)->slot, 2);
    ASSERT_EQ(sim.GuestById(2)->slot, 3);
    RoomScreen& r = *Room();
    struct Seat {
        const char* name;
        const char* tag;
        bool mark;
        bool selected;
    } want[] = {
        {"label_you", "label_host", true, true},          // the host itself
        {"label_bot", "label_tap_to_sit", false, false},   // a bot
        {"label_player", "label_tap_to_move", true, false}, // a ready guest
        {"label_player", "label_not_ready", false, false},  // a guest not ready
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r.SeatName(i), want[i].name);
        EXPECT_EQ(r.SeatTag(i), want[i].tag);
        EXPECT_EQ(r.SeatReadyShown(i), want[i].mark);
        EXPECT_EQ(Selected(*r.Seats()[static_cast<size_t>(i)]), want[i].selected);
        const std::string car = sim.SeatCar(i);
        std::string team = sim.SeatTeam(i);
        // SeatTeam begins with a capital and the picture names are in lower case. A nasl on Blue
        // is expected as car_nasl_blue|garage_car_nasl, the arena picture and the garage picture
        // in one string.
        team[0] = static_cast<char>(std::tolower(team[0]));
        EXPECT_EQ(r.SeatCar(i), "car_" + car + "_" + team + "|garage_car_" + car);
    }
    EXPECT_EQ(sim.SeatCar(2), "nasl") << "the guest's own car";

    // A tap on a guest's card moves that guest on; the screen shows it on the next frame.
    Step();
    // Seat 1 is the one seat held by a bot, since the host has 0 and the other guest has 3, so the
    // tapped guest can only end up there. A bot then fills the seat that was left.
    r.Tap(2);
    Step();
    EXPECT_EQ(sim.GuestById(1)->slot, 1);
    EXPECT_EQ(r.SeatName(1), "label_player");
    EXPECT_EQ(r.SeatName(2), "label_bot");
    EXPECT_EQ(r.SeatTag(2), "label_tap_to_sit");
    EXPECT_FALSE(r.SeatReadyShown(2)) << "a bot never shows the mark";
}

TEST_F(RoomScreenTest, TheHostsStatusLadderAndStart) {
    // Four seats let the status pass through every step: nobody came, a guest is not ready, all
    // are ready but bots fill seats, and all seats are taken by ready players.
    NetSim& sim = Host(2);
    Settle();
    RoomScreen& r = *Room();
    Button& start = *r.ActionButton();
    EXPECT_EQ(r.StatusShown(), "label_st_waiting") << "all ready, nobody came";
    EXPECT_EQ(r.ActionLook(), "button_primary_normal");
    EXPECT_TRUE(start.Interactable());

    FakeEnd& a = Seated("A");
    Settle();
    EXPECT_EQ(r.StatusShown(), "label_st_waiting_ready");
    EXPECT_EQ(r.ActionLook(), "button_primary_disabled");
    EXPECT_FALSE(start.Interactable());
    EXPECT_EQ(r.ActionLabel(), "label_start");
    // The sprite is checked only if the button has one; the look reported by ActionLook above is
    // checked in any case.
    if (const auto* img = start.gameObject().GetComponent<UiImage>(); img && img->sprite) {
        EXPECT_EQ(img->sprite->name, "button_primary_disabled");
    }
    // Calls the action directly and not through the disabled button, so the refusal must also hold
    // behind the button.
    r.Action();
    Step();
    EXPECT_TRUE(sim.InRoom()) << "START waits for everyone";

    a.Send(NetSeat{-1, 1});
    Settle();
    EXPECT_EQ(r.StatusShown(), "label_st_bots_fill") << "two seats are bots";
    EXPECT_EQ(r.ActionLook(), "button_primary_normal");
    EXPECT_TRUE(start.Interactable());

    // B and C take the two seats the bots had. With the host and A that makes four ready players,
    // so the status no longer speaks of bots.
    Ready("B");
    Ready("C");
    Settle();
    EXPECT_EQ(r.StatusShown(), "label_st_press_start");
    r.Action();
    EXPECT_TRUE(sim.Playing());
    Step();
    EXPECT_FALSE(r.IsOpen());
}

TEST_F(RoomScreenTest, EnterActsInTheRoomOnly) {
    // A quick host with no guest is searching. The session is in its room all the same, so being
    // in the room is not enough for Enter to start a match.
    NetSim& quick = Host(1, true);
    Step();
    ASSERT_TRUE(quick.Searching());
    Press(Key::Enter);
    EXPECT_TRUE(quick.InRoom()) << "no start while searching";
    EXPECT_FALSE(quick.Playing());

    TearDown();
    SetUp();
    NetSim& sim = Host(1);
    Settle();
    ASSERT_TRUE(sim.AllReady());
    Press(Key::Enter);
    EXPECT_TRUE(sim.Playing()) << "Enter in the room is START";
}

TEST_F(RoomScreenTest, WhileOpenTheMatchOverlaysStayHiddenAndEscapeOpensNoPause) {
    const auto [hud, pause, touch, follow] = Kickoff();
    ASSERT_TRUE(hud && pause && touch && follow);
    // The overlays must be visible before the session begins, otherwise finding them hidden later
    // would prove nothing about the room.
    ASSERT_TRUE(touch->Shown());
    ASSERT_TRUE(pause->ButtonVisible());

    NetSim& sim = NetSim::Ensure();
    ASSERT_TRUE(sim.BeginHost(false, false));
    Settle();
    RoomScreen& r = *Room();
    ASSERT_TRUE(r.IsOpen());
    EXPECT_TRUE(hud->Hidden());
    EXPECT_FALSE(pause->ButtonVisible());
    EXPECT_FALSE(touch->Shown());
    EXPECT_FALSE(follow->Enabled());
    // Escape in the room opens no pause menu; the room's own button leaves.
    Press(Key::Escape);
    EXPECT_FALSE(pause->IsOpen());
    // What something else shows meanwhile is hidden again on the next frame.
    pause->SetButtonVisible(true);
    hud->SetHidden(false);
    touch->SetVisible(true);
    Step();
    EXPECT_FALSE(pause->ButtonVisible());
    EXPECT_TRUE(hud->Hidden());
    EXPECT_FALSE(touch->Shown());

    // The orbit turns 6 degrees a second of real time.
    const float before = r.Orbit();
    // 150 frames of 0.1 seconds are 15 seconds, and at 6 degrees a second that is 90 degrees. Only
    // the difference is compared, because the room had been turning before.
    Frames(150, 0.1);
    EXPECT_NEAR(r.Orbit() - before, 90.0f, 0.01f);

    // LOBBY ends the session.
    r.LeaveButton()->InvokeClick();
    EXPECT_FALSE(sim.On());
}

TEST_F(RoomScreenTest, TheOrbitCirclesThePitchAndClosingHandsTheCameraBack) {
    const auto [hud, pause, touch, follow] = Kickoff();
    ASSERT_TRUE(hud && pause && touch && follow);
    Camera* cam = follow->gameObject().GetComponent<Camera>();
    ASSERT_NE(cam, nullptr);
    NetSim& sim = NetSim::Ensure();
    ASSERT_TRUE(sim.BeginHost(false, false));
    // This step opens the room and already turns the orbit a little, which is why the angle below
    // is allowed to be up to 0.2 degrees off a quarter turn.
    Step();
    RoomScreen& r = *Room();
    ASSERT_TRUE(r.IsOpen());
    // Open for a quarter turn less the opening frame's share.
    Frames(150, 0.1);
    const float deg = r.Orbit();
    ASSERT_NEAR(deg, 90.0f, 0.2f);
    const Vector3 at = cam->transform().Position();
    // At 90 degrees the whole radius of 25 lies along x and z is near zero. An angle 0.2 degrees
    // off moves z by about 0.09, which stays inside its tolerance of 0.15.
    EXPECT_NEAR(at.x, 25.0f, 0.01f);
    EXPECT_NEAR(at.y, 10.5f, 1e-4f);
    EXPECT_NEAR(at.z, 0.0f, 0.15f);
    const Vector3 toCentre = (Vector3{0.0f, 1.2f, 0.0f} - at).Normalized();
    EXPECT_NEAR(Vector3::Dot(cam->transform().Forward(), toCentre), 1.0f, 1e-5f) << "looks at the centre spot";
    // The orbit uses 0.8 of the field of view from the settings, turned into a vertical angle for
    // the camera's aspect, so a changed setting changes the expected value as well.
    EXPECT_NEAR(cam->fieldOfView, CarCamera::VerticalFov(0.8f * GameSettings::D().fov, cam->Aspect()), 1e-4f);

    // START alone: the room closes over the kickoff and gives everything back.
    const Handle<UiImage> oldCard = r.Seats()[0];
    // The handle above is taken before the start, so that it can show later whether the card of
    // this first opening was destroyed.
    sim.PressStart();
    Step();
    EXPECT_FALSE(r.IsOpen());
    EXPECT_FALSE(hud->Hidden());
    EXPECT_TRUE(pause->ButtonVisible());
    EXPECT_TRUE(touch->Shown());
    EXPECT_TRUE(follow->Enabled());
    // Recentred: the chase starts from where the orbit left the camera, not from its old place.
    const Vector3 first = cam->transform().Position();
    Frames(240);
    const Vector3 settled = cam->transform().Position();
    // The first chase position must be nearer to the end of the orbit than half the way to where
    // the chase settles after 240 frames. A camera that jumped straight to its old place would
    // have covered nearly the whole way at once.
    EXPECT_LT((first - at).Magnitude(), 0.5f * (settled - at).Magnitude());
    // Escape is the pause menu's again.
    Press(Key::Escape);
    EXPECT_TRUE(pause->IsOpen());

    // Back in the room: the menu closes, and the cards are made afresh.
    sim.BackToRoom();
    // The pause menu is still open when the session goes back to the room, so the room has to
    // close it as well as open itself.
    Settle();
    EXPECT_TRUE(r.IsOpen());
    EXPECT_FALSE(pause->IsOpen()) << "no menu left under the room";
    EXPECT_EQ(r.BuiltFor(), 2);
    // A handle to a destroyed object gives null, so this shows that the seats were built again and
    // not just shown again.
    EXPECT_EQ(oldCard.Get(), nullptr) << "the old cards are gone";
    EXPECT_NE(r.Seats()[0].Get(), nullptr);
}

// ---------------------------------------------------------------------------------------------------
// What a guest sees: a real host and a real guest session in one process.

namespace {
class RoomScreenGuestTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Log::SetConsole(false);
    }
    void TearDown() override {
        NetSim::ResetStatics();
        EngineTest::TearDown();
    }
    // Dereferences the instance without a check, so it may be called only once the pair has begun
    // and its arena exists.
    static RoomScreen& Room() { return *RoomScreen::Instance(); }
    static void Frames(NetPair& pair, int n) {
        for (int i = 0; i < n; ++i)
            pair.Frame();
    }
};
} // namespace

TEST_F(RoomScreenGuestTest, AGuestConnectsThenReadiesInTheRoom) {
    // Team size 2 gives four seats: the host takes 0, the guest gets 2, and bots hold the other
    // two, as the table below expects.
    NetPair pair(2, 0, 0.0f);
    ASSERT_TRUE(pair.Begin());
    pair.Frame();
    ASSERT_TRUE(pair.guest.sim->Joining());
    // While connecting, the search panel carries the connecting status without a clock. There are
    // no teams to show yet and no action to press, only the way back to the lobby.
    const Face connecting{true, false, true, true, false, false, false, "label_st_connecting", "label_lobby", "",
                          "label_room"};
    ExpectFace(Room(), connecting);

    Frames(pair, 10);
    NetSim& guest = *pair.guest.sim;
    ASSERT_TRUE(guest.InRoom());
    ASSERT_EQ(guest.MySlot(), 2);
    ExpectFace(Room(), HostRoom);
    RoomScreen& r = Room();
    // In seat order, as the guest sees it. The host's seat has the ready mark from the start,
    // while the guest's own seat has none until READY has gone to the host and come back.
    struct Seat {
        const char* name;
        const char* tag;
        bool mark;
    } notReady[] = {
        {"label_player", "label_host", true},
        {"label_bot", "label_tap_to_sit", false},
        {"label_you", "label_not_ready", false},
        {"label_bot", "label_tap_to_sit", false},
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r.SeatName(i), notReady[i].name);
        EXPECT_EQ(r.SeatTag(i), notReady[i].tag);
        EXPECT_EQ(r.SeatReadyShown(i), notReady[i].mark);
    }
    EXPECT_EQ(r.StatusShown(), "label_st_press_ready");
    EXPECT_EQ(r.ActionLabel(), "label_ready");
    EXPECT_EQ(r.ActionLook(), "button_primary_normal");

    // READY goes to the host, and the host's roster brings the change back.
    pair.Turn(pair.guest);
    r.Action();
    Frames(pair, 10);
    ASSERT_TRUE(pair.host.sim->GuestById(1) && pair.host.sim->GuestById(1)->ready);
    EXPECT_EQ(r.SeatTag(2), "") << "a ready guest's own seat has no tag";
    EXPECT_TRUE(r.SeatReadyShown(2));
    EXPECT_EQ(r.StatusShown(), "label_st_waiting_host");
    EXPECT_EQ(r.ActionLabel(), "label_cancel");
    EXPECT_EQ(r.ActionLook(), "button_secondary_normal");
    EXPECT_TRUE(r.ActionButton()->Interactable());

    // The same action takes the ready state back, since the button reads cancel now. The guest
    // gets the turn again first, because the frames in between ran both sides.
    pair.Turn(pair.guest);
    r.Action();
    Frames(pair, 10);
    EXPECT_FALSE(pair.host.sim->GuestById(1)->ready);
    EXPECT_EQ(r.ActionLabel(), "label_ready");
    EXPECT_EQ(r.StatusShown(), "label_st_press_ready");
}

TEST_F(RoomScreenGuestTest, AGuestWhoJoinsARunningMatchSeesNoRoom) {
    NetPair pair(1, 0, 0.0f);
    ASSERT_TRUE(pair.Begin());
    // No frame has run since the pair began, so the host starts before the guest is in and the
    // guest comes into a match that is already being played.
    pair.Turn(pair.host);
    pair.host.sim->PressStart();
    ASSERT_TRUE(pair.host.sim->Playing());
    Frames(pair, 10);
    ASSERT_FALSE(pair.guest.sim->Joining());
    EXPECT_FALSE(Room().IsOpen());
}

// ---------------------------------------------------------------------------------------------------
// A hosted room with a code, through the real lobby service and relay.

namespace {
// Uses the world with the real lobby service, because the code that the badge shows comes from a
// room opened there.
class RoomCodeBadgeTest : public OnlineSimWorld {};
} // namespace

TEST_F(RoomCodeBadgeTest, AHostWhoStartsAloneKeepsTheCodeInSightUntilTheSessionEnds) {
    Start({}, 1);
    Frames(1);
    OnlineLobby& lobby = OnlineLobby::Instance();
    bool signedIn = false, opened = false;
    lobby.Login([&](bool ok) { signedIn = ok; });
    ASSERT_TRUE(FramesUntil([&] { return signedIn; }, 10));
    // The order matters: sign in, open the room, then begin hosting. Each answer arrives through a
    // callback while frames run, and the session can report the six-digit code only once the room
    // is open.
    lobby.HostRoom(1, false, [&](bool ok, const std::string&) { opened = ok; });
    ASSERT_TRUE(FramesUntil([&] { return opened; }, 10));
    NetSim& sim = NetSim::Ensure();
    ASSERT_TRUE(sim.BeginHost(true, false));
    const std::string code = sim.RoomCode();
    ASSERT_EQ(code.size(), 6u);
    Frames(8);
    RoomScreen& r = *RoomScreen::Instance();
    ASSERT_TRUE(r.IsOpen());
    EXPECT_TRUE(r.CodeShown());
    EXPECT_EQ(r.CodeText(), code);
    EXPECT_EQ(RoomCodeBadge::Instance(), nullptr) << "the room shows the code itself";
    // An empty code must not make a badge, so a session without a code leaves none behind.
    RoomCodeBadge::Show("");
    EXPECT_EQ(RoomCodeBadge::Instance(), nullptr) << "nothing for an empty code";

    sim.PressStart();
    Frames(1);
    ASSERT_FALSE(r.IsOpen());
    RoomCodeBadge* badge = RoomCodeBadge::Instance();
    ASSERT_NE(badge, nullptr) << "started alone: a friend can still come in";
    EXPECT_EQ(badge->gameObject().Name(), "ROOM_CODE_BADGE");
    EXPECT_EQ(badge->Code(), code);
    // The badge exists one frame after the start, and its visibility is checked after one more.
    Frames(1);
    EXPECT_TRUE(badge->Shown());

    sim.BackToRoom();
    Frames(2);
    // The same object is expected here: going back to the room hides the badge and does not
    // destroy it, so the next start can show it again. Only the end of the session removes it.
    ASSERT_EQ(RoomCodeBadge::Instance(), badge);
    EXPECT_FALSE(badge->Shown()) << "not over the room's own code";
    sim.PressStart();
    Frames(2);
    EXPECT_TRUE(badge->Shown());

    sim.StopNet("test over");
    Frames(2);
    EXPECT_EQ(RoomCodeBadge::Instance(), nullptr);
}
