// The lobby's online layer as the game starts it, pressed through its public buttons, against a real
// vorbund-lobbyd on loopback.
#include "Runtime/Net/OnlineScreen.h"

#include "Engine/Core/GameObject.h"
#include "Engine/Online/LobbyProtocol.h"
#include "Engine/UI/UiImage.h"
#include "Runtime/Net/NetLaunch.h"
#include "Runtime/Net/NetLink.h"
#include "Runtime/Net/NetSim.h"
#include "Runtime/Net/OnlineLobby.h"
#include "Runtime/Screens/DigitText.h"
#include "Tests/Runtime/Net/OnlineLobbyWorld.h"
#include "Tests/Runtime/Screens/LobbyFixture.h"

#include <chrono>
#include <thread>

namespace {
using Screen = LobbyMenu::Screen;

// Gives the empty string for a missing image or an image without a sprite, so a comparison fails
// with a readable value instead of dereferencing null.
std::string SpriteOf(const UiImage* img) {
    return img && img->sprite ? img->sprite->name : "";
}

// Asks the whole hierarchy, so a component under a hidden parent counts as not shown, and so does
// a null one.
bool Shown(const Component* c) {
    return c && c->gameObject().ActiveInHierarchy();
}

class OnlineScreenTest : public LobbyTest {
protected:
    void SetUp() override {
        LobbyTest::SetUp();
        ASSERT_NE(server.port, 0) << server.process->Seen();
        // The shared client is pointed at this test's own server before OnlineLobby is reset, so
        // the instance used from here on belongs to this test and not to an earlier one.
        LobbyClient::Shared().allowEmbedded = false;
        LobbyClient::Shared().SetServer("127.0.0.1", server.port);
        OnlineLobby::ResetInstance();
    }
    // Works from the session outwards: the simulation stops, then the link, then the room is left
    // while the shared client still has its connection. Disconnect therefore has to stay behind
    // Leave. The last lines put back process-wide state that the next test would otherwise
    // inherit.
    void TearDown() override {
        if (NetSim* sim = NetSim::Instance()) sim->StopNet("test over");
        NetLink::Get().Stop();
        OnlineLobby::Instance().Leave();
        OnlineLobby::ResetInstance();
        LobbyTest::TearDown();
        LobbyClient::Shared().Disconnect();
        LobbyClient::Shared().allowEmbedded = true;
        NetSim::ResetStatics();
        OnlineScreen::ResetStatics();
    }

    /// A fresh lobby past its splash, on the ONLINE layer reached from the online card.
    static OnlineScreen* OpenOnline() {
        // Tests with several rows call this once a row. The old scenes are shut down first, so
        // each row has to take the OnlineScreen and LobbyMenu pointers again.
        SceneManager::Shutdown();
        ContentRegistry::Register();
        GameFlow::BootShown = true;
        LobbyMenu* lobby = Open();
        Frames(1, Dt);
        ToOnline(*lobby);
        return OnlineScreen::Instance();
    }
    // Walks the same three buttons a player uses. It also serves to enter the layer again after it
    // was left, since leaving ends on the Play screen.
    static void ToOnline(LobbyMenu& lobby) {
        Press(lobby.PlayButton());
        Press(lobby.ModeCardButton(2));
        Press(lobby.StartButton());
        EXPECT_EQ(lobby.Current(), Screen::Online);
    }
    /// Game frames on the real clock until done holds; whether it did.
    static bool Settle(const std::function<bool()>& done, double seconds = 8.0) {
        // The service answers in real time, not in game time, so the wait is bounded by seconds on
        // the real clock and not by a number of frames.
        return FramesOnRealClock(done, seconds, Dt);
    }
    // Each character is one press: '<' is the delete key and a digit is its own key, so "12<"
    // presses 1, 2 and delete. Other characters have no key and must not be passed.
    static void Keys(OnlineScreen& s, const std::string& presses) {
        for (char c : presses)
            Press(c == '<' ? s.DeleteKey() : s.Key(c - '0'));
    }
    static void TypeCode(OnlineScreen& s, const std::string& code) {
        Press(s.JoinRoomButton());
        Keys(s, code);
    }
    /// Busy on a join or search, signing in or (once signed in) already asking the service.
    static bool Asking(const OnlineScreen& s) {
        const std::string& st = s.StatusShown();
        return s.IsBusy() && s.Asking() && (st == "label_st_signing_in" || st == "label_st_connecting");
    }
    // A NetSim object can exist without a running session, so one that is not On counts as none.
    // Comparing the result with nullptr thus covers both cases.
    static NetSim* Session() {
        NetSim* sim = NetSim::Instance();
        return sim && sim->On() ? sim : nullptr;
    }
    static bool Hosting() {
        NetSim* sim = Session();
        return sim && sim->IsHost();
    }
    // The profile decides which user signs in: a name of its own makes another player, while this
    // device's profile makes the same user again. A failed sign-in is reported here, but the
    // player is still returned.
    std::unique_ptr<OnlinePlayer> Player(const std::string& profile) {
        auto p = std::make_unique<OnlinePlayer>(server.port, profile);
        EXPECT_TRUE(p->SignIn());
        return p;
    }

    // A member of the fixture, so it is destroyed after TearDown has run and the service is still
    // there while rooms are left.
    LobbydProcess server;
};
} // namespace

TEST_F(OnlineScreenTest, TheKeypadTakesSixDigitsAndJoinsOnlyWithSix) {
    OnlineScreen* s = OpenOnline();
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->Keypad());
    EXPECT_FALSE(Shown(s->CodeDigits()));
    struct Row {
        const char* presses;
        const char* typed;
    };
    // The code holds at most six digits and further presses are dropped. For "9876543<" the 3 is
    // ignored, leaving 987654, and delete then takes the 4, which gives 98765. Deleting from an
    // empty code does nothing, and zeros count as digits like the others.
    const Row rows[] = {
        {"", ""},           {"<", ""},         {"12", "12"},       {"12<", "1"},
        {"1234567", "123456"}, {"9876543<", "98765"}, {"0000009", "000000"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.presses);
        // This press also has to clear the code of the row before. After "12<" a 1 is left, and
        // without the clearing the next row would read 112345 instead of 123456.
        Press(s->JoinRoomButton());
        EXPECT_TRUE(s->Keypad());
        EXPECT_TRUE(s->KeypadObject()->ActiveSelf());
        EXPECT_EQ(s->StatusShown(), "label_enter_code");
        EXPECT_TRUE(Shown(s->CodeCaption()));
        Keys(*s, r.presses);
        EXPECT_EQ(s->Typed(), r.typed);
        EXPECT_EQ(s->CodeDigits()->Value(), r.typed);
        Press(s->JoinKey());
        // Only six digits start a join.
        EXPECT_EQ(s->IsBusy(), std::string(r.typed).size() == 6);
        if (s->IsBusy()) {
            EXPECT_TRUE(Asking(*s));
            EXPECT_EQ(s->CodeDigits()->Value(), r.typed);
            ASSERT_TRUE(Settle([&] { return !s->IsBusy(); }));
            EXPECT_EQ(s->StatusShown(), "label_st_no_room") << "no room has that code";
        } else {
            EXPECT_EQ(s->StatusShown(), "label_enter_code");
        }
    }
}

TEST_F(OnlineScreenTest, AJoinFailureShowsTheStatusTheServiceTextCallsFor) {
    // A full room and an unknown code have statuses of their own, and the other texts here fall
    // back to the general failure. The unknown-code text carries the typed code, so it is a text
    // that varies from one join to the next.
    const struct {
        const char* status;
        const char* key;
    } texts[] = {
        {"THAT ROOM IS FULL", "label_st_full"},
        {"NO ROOM WITH CODE 123456", "label_st_no_room"},
        {"THAT IS YOUR OWN ROOM", "label_st_failed"},
        {"COULD NOT JOIN TimedOut", "label_st_failed"},
        {"A ROOM CODE IS SIX DIGITS", "label_st_failed"},
        {"COULD NOT READ THE ROOM", "label_st_failed"},
    };
    for (const auto& t : texts)
        EXPECT_EQ(OnlineScreen::JoinFailureKey(t.status), t.key) << t.status;

    // The same table through the real service: each way a typed code can miss.
    OnlineScreen* s = OpenOnline();
    ASSERT_NE(s, nullptr);
    // The other players come once the lobby stands, so that none goes quiet while it is built.
    auto full = Player("fullhost");
    // Team size 1 makes a room of two places: the host has one and taker gets the other, which
    // leaves none for the screen's own attempt.
    const auto [fullOk, fullCode] = full->Host(1, false);
    ASSERT_TRUE(fullOk);
    auto taker = Player("taker");
    ASSERT_TRUE(taker->Join(fullCode).first) << "the second of two places";
    // Another game of this very device: the same user owns this room.
    auto twin = Player(DeviceIdStore::Profile());
    const auto [twinOk, ownCode] = twin->Host(1, false);
    ASSERT_TRUE(twinOk);
    struct Row {
        const char* name;
        std::string code;
        const char* key;
    };
    const Row rows[] = {
        {"no room has the code", "000000", "label_st_no_room"},
        {"the room is full", fullCode, "label_st_full"},
        {"one's own room", ownCode, "label_st_failed"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TypeCode(*s, r.code);
        Press(s->JoinKey());
        EXPECT_TRUE(Asking(*s));
        ASSERT_TRUE(Settle([&] { return !s->IsBusy(); }));
        EXPECT_EQ(s->StatusShown(), r.key);
        EXPECT_TRUE(s->Keypad()) << "the keypad stays open";
        EXPECT_EQ(s->CodeDigits()->Value(), r.code);
        EXPECT_EQ(Session(), nullptr);
        for (::Button* b : {s->QuickButton(), s->CreateButton(), s->JoinRoomButton()})
            EXPECT_TRUE(b->IsInteractable());
    }
}

TEST_F(OnlineScreenTest, WithOnlinePlayNotSetUpEveryButtonEndsAtOnceOnOffline) {
    // With no way to start an embedded service and a client that was given no server, Configured()
    // is false. The lobby built on that client is put in place before the layer opens, so the
    // presses below meet it.
    LobbyClient::StartEmbedded = nullptr;
    LobbyClient nowhere;
    OnlineLobby::UseInstance(std::make_unique<OnlineLobby>(nowhere, "offline"));
    ASSERT_FALSE(OnlineLobby::Instance().Configured());
    OnlineScreen* s = OpenOnline();
    ASSERT_NE(s, nullptr);
    // JOIN types a whole code first, since fewer than six digits would not start a join at all. It
    // also comes last, which is why the keypad still holds 123456 after the loop.
    const std::vector<std::pair<const char*, std::function<void()>>> presses = {
        {"QUICK MATCH", [&] { Press(s->QuickButton()); }},
        {"CREATE ROOM", [&] { Press(s->CreateButton()); }},
        {"JOIN", [&] {
             TypeCode(*s, "123456");
             Press(s->JoinKey());
         }},
    };
    for (const auto& [name, press] : presses) {
        SCOPED_TRACE(name);
        // No frames run between the press and the checks: the offline status has to stand as soon
        // as the press returns, with the buttons free again for the next case.
        press();
        EXPECT_EQ(s->StatusShown(), "label_st_offline");
        EXPECT_EQ(SpriteOf(s->StatusPicture()), "label_st_offline");
        EXPECT_FALSE(s->IsBusy());
        EXPECT_TRUE(s->QuickButton()->IsInteractable());
    }
    EXPECT_EQ(s->CodeDigits()->Value(), "123456") << "the open keypad keeps the typed code";
    // Dropped while nowhere still exists, because this lobby was built on that local client. The
    // Leave in TearDown then goes to a fresh instance.
    OnlineLobby::ResetInstance();
}

TEST_F(OnlineScreenTest, AQuickMatchThatFindsARoomJoinsItAsAGuestAndStaysBusy) {
    OnlineScreen* s = OpenOnline();
    ASSERT_NE(s, nullptr);
    auto other = Player("waiting");
    // A quick room of team size 1, the size the layer has when no tab was pressed, so the quick
    // match below finds this room and does not open its own.
    ASSERT_TRUE(other->Host(1, true).first);
    // Both statics get leftover values on purpose, so that the checks below can tell that the
    // press reset them.
    NetSim::BotDrives = true;
    OnlineScreen::RoomCode = "111111";
    Press(s->QuickButton());
    EXPECT_EQ(s->StatusShown(), "label_st_signing_in");
    ASSERT_TRUE(Settle([] { return Session() != nullptr; }));
    ASSERT_EQ(Session()->GetRole(), NetSim::Role::Guest);
    EXPECT_FALSE(NetSim::BotDrives) << "a player's join drives the car by hand";
    EXPECT_EQ(OnlineScreen::RoomCode, "");
    EXPECT_EQ(s->StatusShown(), "label_st_connecting");
    EXPECT_EQ(LobbyMenu::Instance()->Current(), Screen::Online) << "a guest follows its host from here";
    // Until the session settles a second press must not start another.
    EXPECT_TRUE(s->IsBusy());
    EXPECT_FALSE(s->QuickButton()->IsInteractable());
    Press(s->CreateButton());
    EXPECT_EQ(Session()->GetRole(), NetSim::Role::Guest);
}

TEST_F(OnlineScreenTest, HostingHandsOverThroughTheLobbysArenaLoadWithTheTeamSizeOfThePress) {
    struct Row {
        const char* name;
        bool create;
        int teams;
    };
    // The two rows use different team sizes, and the second tab press is always the other one, as
    // 3 - teams swaps 1 and 2. A size read too late would show up as a wrong seat count.
    const Row rows[] = {{"quick, nobody waiting", false, 2}, {"own room", true, 1}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        OnlineScreen* s = OpenOnline();
        ASSERT_NE(s, nullptr);
        LobbyMenu* lobby = LobbyMenu::Instance();
        Press(s->TabButton(r.teams));
        OnlineScreen::RoomCode = "111111";
        Press(r.create ? s->CreateButton() : s->QuickButton());
        // A tab pressed while signing in changes the tabs, not the room being opened.
        Press(s->TabButton(3 - r.teams));
        EXPECT_EQ(s->TeamSize(), 3 - r.teams);
        ASSERT_TRUE(Settle([&] { return lobby->Current() == Screen::Loading; }));
        // Kept from the moment the arena starts loading, to compare with what the screen shows now
        // and with what the session reports once it is hosting.
        const std::string code = OnlineLobby::Instance().Code();
        ASSERT_TRUE(LobbyProtocol::IsRoomCode(code)) << "the room is open in the service";
        if (r.create) {
            EXPECT_EQ(OnlineScreen::RoomCode, code);
            EXPECT_EQ(s->StatusShown(), "label_st_share_code");
            EXPECT_EQ(s->CodeDigits()->Value(), code);
        } else {
            EXPECT_EQ(OnlineScreen::RoomCode, "");
        }
        ASSERT_TRUE(Settle(Hosting, 15));
        EXPECT_EQ(GameFlow::TeamSize, r.teams);
        NetSim* sim = Session();
        EXPECT_EQ(sim->SeatCount(), 2 * r.teams);
        EXPECT_EQ(sim->Quick(), !r.create);
        // Both kinds of room have a code in the service, but the session passes on only the code
        // of the player's own room. A quick room reports an empty one.
        EXPECT_EQ(sim->RoomCode(), r.create ? code : "");
        // The service's label says the same size, so that searchers of that size find it.
        auto searcher = Player(std::string("searcher") + (r.create ? "r" : "q"));
        if (!r.create) {
            // The search uses the size that was pressed first. If the room had been labelled with
            // the later tab, the searcher would find nothing of its size and end up hosting.
            const auto found = searcher->QuickMatch(r.teams);
            EXPECT_TRUE(found.ok);
            EXPECT_FALSE(found.hosting) << "it joins the waiting room";
            EXPECT_EQ(found.text, OnlineLobby::Instance().UserId());
        }
        // Ends the session, its link and the room in the service, so the next row starts with
        // nothing open from this one.
        sim->StopNet("next row");
        NetLink::Get().Stop();
        OnlineLobby::Instance().Leave();
    }
}

TEST_F(OnlineScreenTest, QuickMatchWhileBusyDoesNothingButTheTabsStillWork) {
    OnlineScreen* s = OpenOnline();
    ASSERT_NE(s, nullptr);
    Press(s->QuickButton());
    ASSERT_TRUE(s->IsBusy());
    for (::Button* b : {s->QuickButton(), s->CreateButton(), s->JoinRoomButton()})
        EXPECT_FALSE(b->IsInteractable());
    EXPECT_TRUE(s->TabButton(2)->IsInteractable());
    EXPECT_TRUE(s->BackButton()->IsInteractable());
    // None of these presses may get through while busy: the keypad must stay shut and the status
    // must stay as the first press left it.
    Press(s->QuickButton());
    Press(s->CreateButton());
    Press(s->JoinRoomButton());
    EXPECT_FALSE(s->Keypad());
    EXPECT_EQ(s->StatusShown(), "label_st_signing_in");
    Press(s->TabButton(2));
    EXPECT_EQ(s->TeamSize(), 2);
    EXPECT_EQ(SpriteOf(s->Tab(2)), "card_selected");
    EXPECT_EQ(SpriteOf(s->Tab(1)), "card_normal");
    // One quick match went on: it opens one quick room of the size pressed first, and hosts it.
    ASSERT_TRUE(Settle([] { return LobbyMenu::Instance()->Current() == Screen::Loading; }));
    EXPECT_EQ(OnlineScreen::RoomCode, "");
    // NetLaunch carries the hand-over into the arena, so it is looked for once loading has begun
    // and before the session is up.
    ASSERT_TRUE(Settle([] { return SceneManager::FindObjectOfType<NetLaunch>() != nullptr; }));
    EXPECT_TRUE(SceneManager::FindObjectOfType<NetLaunch>()->quickHost);
    ASSERT_TRUE(Settle(Hosting, 15));
    // The size is 1 although the tab for 2 is selected by now, because the quick match keeps the
    // size it was started with.
    EXPECT_EQ(GameFlow::TeamSize, 1);
    EXPECT_TRUE(Session()->Quick());
}

TEST_F(OnlineScreenTest, LeavingTheLayerCallsOffWhatIsPendingAndALateAnswerDoesNothing) {
    std::unique_ptr<OnlinePlayer> other;
    struct Row {
        const char* name;
        enum { QuickPress, CreatePress, JoinPress } press;
        bool byEscape;
        /// leave only once the guest connection has begun
        bool afterHandOver;
    };
    // The rows cover each way to start something and both ways to leave. The last one waits until
    // a guest session exists, so leaving has to end that session and not just a pending request.
    const Row rows[] = {
        {"quick match, back button", Row::QuickPress, false, false},
        {"create room, Escape", Row::CreatePress, true, false},
        {"join by code, back button", Row::JoinPress, false, false},
        {"guest still connecting, Escape", Row::QuickPress, true, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        OnlineScreen* s = OpenOnline();
        ASSERT_NE(s, nullptr);
        // Signed in once the lobby stands: a player the service has not heard from for seconds is dropped.
        other.reset();
        // The player of the row before is destroyed first. A plain assignment would build the new
        // one while the old one, with the same profile, was still there.
        other = Player("waiter");
        const auto [waiting, code] = other->Host(1, true);
        ASSERT_TRUE(waiting);
        LobbyMenu* lobby = LobbyMenu::Instance();
        // The count goes on from row to row, so the check is that it did not change here, not that
        // it has a certain value.
        const int loads = GameFlow::ArenaLoads;
        if (r.press == Row::QuickPress) Press(s->QuickButton());
        if (r.press == Row::CreatePress) Press(s->CreateButton());
        if (r.press == Row::JoinPress) {
            // The code of a room that really exists, so an answer that came late could in fact
            // join it.
            TypeCode(*s, code);
            Press(s->JoinKey());
        }
        ASSERT_TRUE(s->Asking());
        if (r.afterHandOver) {
            ASSERT_TRUE(Settle([] { return Session() != nullptr; }));
        }
        if (r.byEscape)
            Escape();
        else
            Press(s->BackButton());
        EXPECT_EQ(lobby->Current(), Screen::Play);
        EXPECT_FALSE(s->Asking());
        // Time for every answer to come: none of them hosts, joins or loads.
        Settle([] { return false; }, 0.5);
        // The wait above has a condition that stays false, so it runs its full half second before
        // these checks.
        EXPECT_EQ(lobby->Current(), Screen::Play);
        EXPECT_EQ(GameFlow::ArenaLoads, loads);
        EXPECT_EQ(Session(), nullptr);
        EXPECT_EQ(SceneManager::FindObjectOfType<NetLaunch>(), nullptr);
        EXPECT_EQ(OnlineLobby::Instance().Code(), "") << "nothing left open or joined in the service";
        // Shown again with nothing under way, the layer is idle.
        ToOnline(*lobby);
        EXPECT_FALSE(s->IsBusy());
        EXPECT_TRUE(s->QuickButton()->IsInteractable());
        EXPECT_EQ(s->StatusShown(), "");
        EXPECT_TRUE(Shown(s->SubLine()));
    }
    // The room this device did not open stays the other player's only one.
    auto searcher = Player("searcher");
    // The last waiter is still hosting, and its room must be what a search for size 1 finds. A
    // quick room left behind by the rows above could be found in its place.
    const auto found = searcher->QuickMatch(1);
    EXPECT_FALSE(found.hosting);
    EXPECT_EQ(found.text, other->lobby->UserId());
}

TEST_F(OnlineScreenTest, TheMessageASessionLeavesIsShownOnceWhenTheLobbyComesBack) {
    ASSERT_NE(OpenOnline(), nullptr);
    // The old menu is on the Online screen already, so its state alone would not show that the
    // lobby was loaded again. The handle turns false when the old menu is destroyed, and the wait
    // below needs that as well as a new menu.
    const Handle<LobbyMenu> before(LobbyMenu::Instance());
    // The session's way back to the lobby after the host went away.
    NetSim::Ensure().BackToLobby("label_st_host_left", "the host went away");
    ASSERT_TRUE(FramesUntil([&] {
        LobbyMenu* m = LobbyMenu::Instance();
        return !before && m && m->Current() == Screen::Online;
    }));
    OnlineScreen* s = OnlineScreen::Instance();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->StatusShown(), "label_st_host_left");
    EXPECT_EQ(SpriteOf(s->StatusPicture()), "label_st_host_left");
    EXPECT_FALSE(Shown(s->SubLine()));
    EXPECT_EQ(OnlineScreen::LastMessage, "");
    LobbyMenu* lobby = LobbyMenu::Instance();
    lobby->Back();
    ToOnline(*lobby);
    EXPECT_EQ(s->StatusShown(), "") << "shown once";
    // With no status to tell, the picture falls back to the bots line while StatusShown stays
    // empty, so the two are checked apart.
    EXPECT_EQ(SpriteOf(s->StatusPicture()), "label_st_bots_fill");
    EXPECT_TRUE(Shown(s->SubLine()));

    // ShowPending shows a waiting key once, and nothing without one.
    OnlineScreen::LastMessage = "label_st_no_players";
    s->ShowPending();
    EXPECT_EQ(s->StatusShown(), "label_st_no_players");
    EXPECT_EQ(OnlineScreen::LastMessage, "");
    // Clears the status by hand. ShowPending then finds LastMessage empty and must leave the line
    // empty too, instead of bringing the earlier key back.
    s->Show("");
    s->ShowPending();
    EXPECT_EQ(s->StatusShown(), "");
}
