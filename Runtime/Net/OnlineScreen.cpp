/*
 * Runs the online layer as a chain of steps: a press signs in, asks the lobby service for a room,
 * and on success hands that room to the net session as host or guest. A start takes a ticket, and
 * its answer handlers pass through Current before touching the screen, so late answers fall away.
 * Two flags work side by side: asking means a service answer is awaited, while busy keeps the
 * three start buttons off and lasts on into the session. After the hand-over, stage tells whether
 * this device hosts or joins, which decides what leaving the layer calls off. LastMessage and
 * RoomCode are static, so they outlive the screen and its scene.
 */
#include "Runtime/Net/OnlineScreen.h"

#include "Engine/Core/GameObject.h"
#include "Engine/Core/Log.h"
#include "Engine/UI/Button.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/UiImage.h"
#include "Runtime/Net/NetSim.h"
#include "Runtime/Net/OnlineLobby.h"
#include "Runtime/Screens/DigitText.h"
#include "Runtime/Screens/LobbyMenu.h"
#include "Runtime/Screens/UiKit.h"

#include <cctype>

namespace {
// Set by Build to the newest screen; read it through Instance(), which also turns away a screen
// that is being destroyed.
Handle<OnlineScreen> instance;

constexpr const char* DefaultStatus = "label_st_bots_fill";
constexpr const char* DefaultWords = "EMPTY PLACES PLAY AS BOTS";

/// The words a status key shows where the skin lacks it: the key without "label_st_", in capitals.
std::string KeyWords(std::string key) {
    const std::string prefix = "label_st_";
    // The search resumes at the same index because the erase has pulled the rest of the text down
    // to it. "label_st_no_room" becomes "no_room" here and "NO_ROOM" after the loop below;
    // underscores stay.
    for (size_t at = key.find(prefix); at != std::string::npos; at = key.find(prefix, at))
        key.erase(at, prefix.size());
    for (char& c : key)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return key;
}

void SetShown(const Handle<UiImage>& img, bool on) {
    if (UiImage* i = img.Get()) i->gameObject().SetActive(on);
}
} // namespace

// ---------------------------------------------------------------------------------------------------
// Creation

OnlineScreen* OnlineScreen::Build(Transform& layer, std::function<void()> back) {
    auto* screen = layer.gameObject().AddComponent<OnlineScreen>();
    instance = screen;
    screen->Layout(std::move(back));
    return screen;
}

OnlineScreen* OnlineScreen::Instance() {
    OnlineScreen* s = instance.Get();
    return s && !s->IsDestroying() ? s : nullptr;
}

// Leaves the instance handle alone, since that one is looked after by Build and OnDestroy.
void OnlineScreen::ResetStatics() {
    LastMessage.clear();
    RoomCode.clear();
}

void OnlineScreen::OnDestroy() {
    // A newer Build may already have put its own screen in the handle; the old screen's end must
    // not clear that one.
    if (instance.Get() == this) instance.Reset();
}

void OnlineScreen::Layout(std::function<void()> back) {
    Transform& t = transform();
    backButton = UiKit::Header(t, "label_online", {186, 70}, std::move(back));
    UiKit::Picture("label_team_size", t, UiKit::Center, {-560, 300}, {230, 44}, false, std::nullopt);
    UiImage* one = UiKit::Card(t, UiKit::Center, {-660, 220}, {190, 86}, [this] { SetSize(1); });
    UiKit::Picture("label_1v1", one->transform(), UiKit::Center, {}, {84, 52}, false, std::nullopt);
    UiImage* two = UiKit::Card(t, UiKit::Center, {-450, 220}, {190, 86}, [this] { SetSize(2); });
    UiKit::Picture("label_2v2", two->transform(), UiKit::Center, {}, {88, 52}, false, std::nullopt);
    tab1 = one;
    tab2 = two;

    quick = UiKit::Button("primary", "label_quick_match", t, UiKit::Center, {-555, 60}, {500, 116}, [this] { Quick(); });
    create = UiKit::Button("secondary", "label_create_room", t, UiKit::Center, {-555, -90}, {440, 88},
                           [this] { Create(); });
    join = UiKit::Button("secondary", "label_join_room", t, UiKit::Center, {-555, -210}, {440, 88},
                         [this] { OpenKeypad(); });

    UiKit::Picture("panel_big", t, UiKit::Center, {330, -40}, {820, 700}, true, " ");
    status = UiKit::Picture(DefaultStatus, t, UiKit::Center, {330, 250}, {560, 50}, false, DefaultWords);
    status2 = UiKit::Picture("label_sub_online", t, UiKit::Center, {330, 196}, {560, 30}, false, std::nullopt);
    codeLabel = UiKit::Picture("label_room_code", t, UiKit::Center, {330, 120}, {230, 52}, false, std::nullopt);
    DigitText* digits = DigitText::Make("CODE", t, UiKit::Center, {330, 40}, "big", 96);
    digits->Set("");
    codeDigits = digits;
    BuildKeypad(t);
    // Marks the tab of the starting size, and the Show after it hides the code row, as no code is
    // given and the keypad is closed.
    SetSize(teamSize);
    Show("");
}

void OnlineScreen::BuildKeypad(Transform& t) {
    RectTransform* pad = UiKit::Rect("KEYPAD", t, UiKit::Center, {330, -190}, {700, 330});
    keypad = &pad->gameObject();
    for (int i = 0; i <= 10; ++i) {
        // Three columns 140 apart and rows 82 apart, using integer division for the row. For i = 4
        // that gives (-70, 38), the key for digit 5; i = 9 and i = 10 land in the fourth row at x
        // = -210 and -70.
        const Vector2 at{static_cast<float>(i % 3 * 140 - 210), static_cast<float>(i / 3 * -82 + 120)};
        const bool erase = i == 9;
        // For the erase key (i = 9) this yields 10, which must not reach the ten-slot keys array;
        // the erase branch below leaves the loop pass before that.
        const int digit = i == 10 ? 0 : i + 1;
        ::Button* key = UiKit::Button("round", std::nullopt, pad->transform(), UiKit::Center, at, {74, 74},
                                      erase ? std::function<void()>([this] { Delete(); })
                                            : std::function<void()>([this, digit] { Type(digit); }));
        if (erase) {
            key->gameObject().SetName("BTN DELETE");
            UiKit::Picture("icon_arrow_left_white", key->transform(), UiKit::Center, {}, {40, 40}, false, std::nullopt);
            deleteKey = key;
            continue;
        }
        key->gameObject().SetName("BTN " + std::to_string(digit));
        DigitText::Make("D", key->transform(), UiKit::Center, {}, "big", 46)->Set(std::to_string(digit));
        keys[static_cast<size_t>(digit)] = key;
    }
    joinKey = UiKit::Button("primary", "label_join", pad->transform(), UiKit::Center, {250, 0}, {210, 110},
                            [this] { JoinTyped(); });
    pad->gameObject().SetActive(false);
}

::Button* OnlineScreen::TabButton(int n) const {
    // A number other than 1 or 2 has no tab and gives nullptr.
    UiImage* card = Tab(n);
    return card ? card->gameObject().GetComponent<::Button>() : nullptr;
}

::Button* OnlineScreen::Key(int digit) const {
    return digit >= 0 && digit <= 9 ? keys[static_cast<size_t>(digit)].Get() : nullptr;
}

// ---------------------------------------------------------------------------------------------------
// What the layer shows

void OnlineScreen::OnEnable() {
    SetSize(teamSize);
    CloseKeypad();
    // Coming back to the layer with nothing under way frees the buttons, whatever was left busy.
    if (!asking && !SessionPending()) {
        // A host never counts as pending in SessionPending, so coming back to the layer also ends
        // the Hosting stage.
        stage = Stage::Idle;
        Busy(false);
    }
    if (!LastMessage.empty()) {
        // Copied before the clear, because Show takes a reference and would otherwise see an empty
        // key. Clearing first makes the message appear once.
        const std::string message = LastMessage;
        LastMessage.clear();
        Show(message);
    } else {
        Show("");
    }
}

void OnlineScreen::ShowPending() {
    if (LastMessage.empty()) return;
    const std::string message = LastMessage;
    LastMessage.clear();
    Show(message);
}

void OnlineScreen::Show(const std::string& st, const std::optional<std::string>& code) {
    // Recorded even when the picture is missing, so StatusShown still follows the steps.
    statusShown = st;
    UiImage* picture = status.Get();
    if (!picture) return;
    UiKit::SetSprite(*picture, st.empty() ? DefaultStatus : st, false, st.empty() ? DefaultWords : KeyWords(st));
    SetShown(status2, st.empty());
    // An open keypad keeps the code row visible even with no digits. Without a code argument the
    // row then falls back to what has been typed.
    const bool showCode = (code && !code->empty()) || keypadOpen;
    SetShown(codeLabel, showCode);
    if (DigitText* digits = codeDigits.Get()) {
        digits->gameObject().SetActive(showCode);
        if (showCode) digits->Set(code ? *code : typed);
    }
}

void OnlineScreen::SetSize(int n) {
    // Anything but 2 counts as 1. A running operation is not affected, as it uses the size saved
    // in opTeams.
    teamSize = n == 2 ? 2 : 1;
    if (UiImage* t = tab1.Get()) UiKit::Select(*t, teamSize == 1);
    if (UiImage* t = tab2.Get()) UiKit::Select(*t, teamSize == 2);
}

void OnlineScreen::Busy(bool on) {
    busy = on;
    for (const Handle<::Button>& b : {quick, create, join})
        if (::Button* button = b.Get()) button->SetInteractable(!on);
}

// Leaves the typed digits in place; OpenKeypad is what empties them.
void OnlineScreen::CloseKeypad() {
    keypadOpen = false;
    if (GameObject* pad = keypad.Get()) pad->SetActive(false);
}

// ---------------------------------------------------------------------------------------------------
// Operations and their answers

int OnlineScreen::Begin(int teams) {
    Busy(true);
    asking = true;
    stage = Stage::Idle;
    opTeams = teams;
    // Raising the ticket outdates earlier answers: if ticket 3 is called off it becomes 4, the
    // next start gets 5, and a late answer carrying 3 no longer matches.
    return ++ticket;
}

OnlineScreen* OnlineScreen::Current(const Handle<OnlineScreen>& self, int asked) {
    OnlineScreen* s = self.Get();
    // The asking test is needed besides the ticket: Fail and the hand-over end the wait without
    // raising it, so a second answer with the same ticket is still refused.
    return s && !s->IsDestroying() && s->asking && s->ticket == asked ? s : nullptr;
}

void OnlineScreen::Fail(const std::string& key, const std::optional<std::string>& code) {
    asking = false;
    stage = Stage::Idle;
    Busy(false);
    Show(key, code);
}

// The operation stays open when next runs: asking is still true and the ticket unchanged, so the
// room request that next makes can be checked with the same number.
void OnlineScreen::SignInThen(const std::optional<std::string>& code, std::function<void(OnlineScreen&, int)> next) {
    const int asked = Begin(teamSize);
    Show("label_st_signing_in", code);
    OnlineLobby& lobby = OnlineLobby::Instance();
    if (!lobby.Configured()) {
        // Begin has already switched the buttons off, so this early way out must go through Fail
        // to free them.
        Fail("label_st_offline");
        return;
    }
    // The answer may arrive after the screen is gone, so the handler holds a handle and not a bare
    // pointer.
    const Handle<OnlineScreen> self(this);
    lobby.Login([self, asked, code, next = std::move(next)](bool signedIn) {
        OnlineScreen* s = Current(self, asked);
        if (!s) return;
        if (!signedIn)
            s->Fail("label_st_failed", code);
        else
            next(*s, asked);
    });
}

void OnlineScreen::Quick() {
    if (busy) return;
    CloseKeypad();
    SignInThen(std::nullopt, [](OnlineScreen& s, int asked) {
        s.Show("label_st_searching");
        const Handle<OnlineScreen> self(&s);
        // Uses opTeams because the tabs still take presses while the request runs. When hosting,
        // found is a room code and is not passed on; otherwise it is the host's user id.
        OnlineLobby::Instance().Quick(s.opTeams, [self, asked](bool ok, bool hosting, const std::string& found) {
            OnlineScreen* again = Current(self, asked);
            if (!again) return;
            if (!ok)
                again->Fail("label_st_failed");
            else if (hosting)
                again->HostNow("", true);
            else
                again->JoinNow(found);
        });
    });
}

void OnlineScreen::Create() {
    if (busy) return;
    CloseKeypad();
    SignInThen(std::nullopt, [](OnlineScreen& s, int asked) {
        const Handle<OnlineScreen> self(&s);
        OnlineLobby::Instance().HostRoom(s.opTeams, false, [self, asked](bool opened, const std::string& code) {
            OnlineScreen* again = Current(self, asked);
            if (!again) return;
            if (!opened) {
                again->Fail("label_st_failed");
                return;
            }
            // Shown before the hand-over, so that a failure inside HostNow can replace the caption
            // and hide the code.
            again->Show("label_st_share_code", code);
            again->HostNow(code, false);
        });
    });
}

void OnlineScreen::OpenKeypad() {
    if (busy) return;
    typed.clear();
    // Must be set before Show, which would otherwise hide the code row for an empty code.
    keypadOpen = true;
    if (GameObject* pad = keypad.Get()) pad->SetActive(true);
    Show("label_enter_code", "");
}

void OnlineScreen::Type(int digit) {
    // With six digits typed, a seventh press changes nothing.
    if (digit < 0 || digit > 9 || typed.size() >= static_cast<size_t>(CodeLength)) return;
    typed += static_cast<char>('0' + digit);
    if (DigitText* digits = codeDigits.Get()) digits->Set(typed);
}

void OnlineScreen::Delete() {
    if (typed.empty()) return;
    typed.pop_back();
    if (DigitText* digits = codeDigits.Get()) digits->Set(typed);
}

std::string OnlineScreen::JoinFailureKey(const std::string& lobbyStatus) {
    // "FULL" counts anywhere in the text and is tested first, whereas "NO ROOM" must stand at the
    // very start: rfind from position 0 looks nowhere else.
    if (lobbyStatus.find("FULL") != std::string::npos) return "label_st_full";
    if (lobbyStatus.rfind("NO ROOM", 0) == 0) return "label_st_no_room";
    return "label_st_failed";
}

void OnlineScreen::JoinTyped() {
    if (busy || typed.size() != static_cast<size_t>(CodeLength)) return;
    // A copy, because the keypad still takes presses during the request and may change typed. The
    // keypad is left open, so after a failure the player can correct the code.
    const std::string code = typed;
    SignInThen(code, [code](OnlineScreen& s, int asked) {
        s.Show("label_st_connecting", code);
        const Handle<OnlineScreen> self(&s);
        OnlineLobby::Instance().JoinCode(code, [self, asked, code](bool joined, const std::string& hostId) {
            OnlineScreen* again = Current(self, asked);
            if (!again) return;
            if (joined)
                again->JoinNow(hostId);
            else
                again->Fail(JoinFailureKey(OnlineLobby::Instance().Status()), code);
        });
    });
}

// ---------------------------------------------------------------------------------------------------
// Hand-over

void OnlineScreen::HostNow(const std::string& code, bool quickRoom) {
    RoomCode = code;
    // From here on CallOff no longer sees a pending request, so leaving the layer does not call
    // Leave on the room just opened.
    asking = false;
    // The buttons stay off until the arena takes over or the session ends.
    stage = Stage::Hosting;
    const int teams = opTeams;
    if (LobbyMenu* lobby = LobbyMenu::Instance()) {
        lobby->StartOnline(teams, true, "", quickRoom);
        return;
    }
    // Without a lobby to load the arena, only an arena already standing can host.
    if (!NetSim::Ensure().BeginHost(true, quickRoom)) {
        // The room is already open at the service but no session will serve it, so it is left
        // before the failure is shown.
        OnlineLobby::Instance().Leave();
        RoomCode.clear();
        Fail("label_st_failed");
    }
}

void OnlineScreen::JoinNow(const std::string& hostId) {
    RoomCode.clear();
    asking = false;
    // Set before the session starts, since SessionPending and Update watch guests alone. If the
    // session is not on by a later Update, the buttons are freed there.
    stage = Stage::Guest;
    Show("label_st_connecting");
    NetSim::BotDrives = false;
    NetSim::Ensure().BeginGuest(hostId, true);
}

bool OnlineScreen::SessionPending() const {
    const NetSim* sim = NetSim::Instance();
    // Asks for the existing session without making one; no session counts as not pending.
    return stage == Stage::Guest && sim && sim->On();
}

void OnlineScreen::Update() {
    // A guest session that ended while this layer stayed up frees the buttons again.
    if (stage != Stage::Guest || SessionPending()) return;
    stage = Stage::Idle;
    Busy(false);
    // The message stays pending: the lobby that the session's end reloads shows it.
    Show(LastMessage);
}

void OnlineScreen::OnDisable() {
    // A screen going with its scene needs nothing called off: its answers find it gone.
    if (IsDestroying() || gameObject().IsDestroying()) return;
    CallOff();
}

void OnlineScreen::CallOff() {
    if (asking) {
        // The ticket is outdated before Leave, because Leave makes the waiting room handlers fail;
        // they must find their operation gone and not show a failure. The buttons stay off until
        // OnEnable frees them.
        asking = false;
        ++ticket;
        OnlineLobby::Instance().Leave();
        Log::Info("NET online: the online screen was left; its pending lobby request is dropped");
    }
    NetSim* sim = NetSim::Instance();
    // A guest whose welcome asked for an arena is already on its way there.
    if (stage == Stage::Guest && sim && sim->Joining() && !sim->WaitingWelcome()) {
        sim->StopNet("left the online screen");
        OnlineLobby::Instance().Leave();
    }
    // A guest session that goes on keeps its stage, so OnEnable leaves the buttons off and Update
    // can still notice its end.
    if (stage == Stage::Guest && !SessionPending()) stage = Stage::Idle;
}
