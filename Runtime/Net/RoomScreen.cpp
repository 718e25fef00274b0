/*
 * Turns the state of the network session into the online overlay, by polling rather than by
 * events. Update compares the session with isOpen, opens or closes through SetOpen, picks the
 * search, connecting or room face, and lets Refresh redraw the seats, status and buttons at a
 * limited rate. Clicks go to the session and merely bring the next refresh forward, so the screen
 * shows what the session answers. The key strings remember which sprite each picture has, and the
 * setters skip work when a key is unchanged. LateUpdate moves the arena camera while the screen is
 * open.
 */
#include "Runtime/Net/RoomScreen.h"

#include "Engine/Core/GameObject.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Mathf.h"
#include "Engine/Core/Quaternion.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/Time.h"
#include "Engine/Core/Transform.h"
#include "Engine/Input/Input.h"
#include "Engine/Render/Camera.h"
#include "Engine/UI/Button.h"
#include "Engine/UI/Canvas.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/UiImage.h"
#include "Runtime/Control/TouchControls.h"
#include "Runtime/Match/GameFlow.h"
#include "Runtime/Match/GameSettings.h"
#include "Runtime/Match/MatchManager.h"
#include "Runtime/Net/NetSim.h"
#include "Runtime/Net/RoomCodeBadge.h"
#include "Runtime/Presentation/CarCamera.h"
#include "Runtime/Screens/DigitText.h"
#include "Runtime/Screens/MatchHud.h"
#include "Runtime/Screens/PauseMenu.h"
#include "Runtime/Screens/UiKit.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace {
Handle<RoomScreen> instance;
// Lives as long as the program, so the seat probes can return a reference to it for an index that
// is out of range.
const std::string None;

bool Live(const Component* c) {
    return c && !c->IsDestroying() && !c->gameObject().IsDestroying();
}

bool Shown(const Handle<GameObject>& go) {
    return go && go->ActiveSelf();
}

// Compares first, because callers run this every frame and a switch is wanted only on a real
// change. A null or dead handle is ignored.
void Show(const Handle<GameObject>& go, bool on) {
    if (go && go->ActiveSelf() != on) go->SetActive(on);
}

std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

/// The placeholder words of the room's name and tag labels.
const char* LabelWords(const std::string& key) {
    if (key == "label_you") return "YOU";
    if (key == "label_player") return "PLAYER";
    if (key == "label_bot") return "BOT";
    if (key == "label_tap_to_sit") return "TAP TO SIT";
    if (key == "label_host") return "HOST";
    if (key == "label_not_ready") return "NOT READY";
    if (key == "label_tap_to_move") return "TAP TO MOVE";
    if (key == "label_quick_match") return "QUICK MATCH";
    if (key == "label_room") return "ROOM";
    if (key == "label_st_searching") return "SEARCHING FOR A PLAYER";
    if (key == "label_st_connecting") return "CONNECTING";
    if (key == "label_lobby") return "LOBBY";
    if (key == "label_cancel") return "CANCEL";
    return nullptr;
}

void Put(const Handle<UiImage>& img, const std::string& key, bool sliced = false) {
    if (UiImage* i = img.Get()) {
        const char* words = LabelWords(key);
        // A key without words passes no placeholder at all, since building a string from a null
        // pointer is not allowed.
        UiKit::SetSprite(*i, key, sliced, words ? std::optional<std::string>(words) : std::nullopt);
    }
}

/// A child picture of a button, named after its label sprite; nullptr when the kit made none.
UiImage* LabelOf(::Button* b, const std::string& label) {
    // The child is looked up by the sprite name the button was made with. Callers keep the handle,
    // as later words change the picture and the lookup is done just once.
    Transform* t = b ? b->transform().Find(label) : nullptr;
    return t ? t->gameObject().GetComponent<UiImage>() : nullptr;
}
} // namespace

void RoomScreen::Ensure() {
    if (Instance()) return;
    MatchManager* m = SceneManager::FindObjectOfType<MatchManager>();
    if (!m) return;
    // Created in the match's own scene, so the screen belongs to that scene and not to whichever
    // one happens to be active.
    GameObject::Create("ROOM_SCREEN", m->gameObject().GetScene())->AddComponent<RoomScreen>();
}

RoomScreen* RoomScreen::Instance() {
    RoomScreen* r = instance.Get();
    // A screen already being destroyed counts as none, which lets Ensure make its successor at
    // once.
    return Live(r) ? r : nullptr;
}

bool RoomScreen::OpenNow() {
    const RoomScreen* r = Instance();
    return r && r->IsOpen();
}

// ---------------------------------------------------------------------------------------------------
// Building

void RoomScreen::Awake() {
    instance = this;
    Build();
}

void RoomScreen::Start() {
    follow = SceneManager::FindObjectOfType<CarCamera>();
    // Without a chase camera cam stays empty, and OrbitCamera then leaves the view alone.
    if (CarCamera* f = follow.Get()) cam = f->gameObject().GetComponent<Camera>();
}

void RoomScreen::OnDestroy() {
    // A room screen that goes while open gives the match its overlays and camera back.
    if (isOpen) SetOpen(false);
}

void RoomScreen::Build() {
    canvas = UiKit::MakeCanvas("ROOM_CANVAS", CanvasOrder, &transform());
    RectTransform* all = UiKit::Fill(UiKit::Rect("ROOM", canvas->transform(), UiKit::Center, {}, {}));
    root = &all->gameObject();
    UiKit::Veil(all->transform(), VeilAlpha);
    Transform& safe = UiKit::SafeArea(all->transform())->transform();
    UiKit::Header(safe, "label_room", {150.0f, 62.0f}, [this] { Leave(); });
    // The header comes from the kit, so its title picture has to be found by path; if the path is
    // missing, the handle stays empty and Put does nothing.
    if (Transform* t = safe.FindPath("header_bar/label_room")) title = t->gameObject().GetComponent<UiImage>();
    BuildCentre(safe);
    // Starts hidden to agree with isOpen being false; Update calls SetOpen only when the two
    // differ.
    root->SetActive(false);
}

void RoomScreen::BuildCentre(Transform& safe) {
    Transform& centre = UiKit::Rect("CENTRE", safe, UiKit::Center, {}, {})->transform();
    UiImage* box = UiKit::Picture("panel_small", centre, UiKit::Center, {0.0f, 300.0f}, {470.0f, 120.0f}, true, " ");
    codeBox = &box->gameObject();
    UiKit::Picture("label_room_code", box->transform(), UiKit::Center, {-110.0f, 0.0f}, {190.0f, 44.0f}, false,
                   std::nullopt);
    code = DigitText::Make("CODE", box->transform(), UiKit::Center, {100.0f, 0.0f}, "big", 62.0f);

    teams = &UiKit::Rect("TEAMS", centre, UiKit::Center, {}, {})->gameObject();

    RectTransform* search = UiKit::Rect("SEARCH", centre, UiKit::Center, {}, {});
    searchBox = &search->gameObject();
    UiKit::Picture("panel_big", search->transform(), UiKit::Center, {0.0f, 20.0f}, {820.0f, 380.0f}, true, " ");
    searchStatus = UiKit::Picture("label_st_searching", search->transform(), UiKit::Center, {0.0f, 90.0f},
                                  {620.0f, 56.0f}, false, LabelWords("label_st_searching"));
    // Must name the sprite drawn just above: SetSearchStatus returns early on an equal key, so a
    // wrong start value would leave a stale picture. The same holds for statusKey, leaveKey,
    // actionKey and actionLook below.
    searchKey = "label_st_searching";
    timer = DigitText::Make("TIMER", search->transform(), UiKit::Center, {0.0f, -40.0f}, "big", 110.0f);

    status = UiKit::Picture("label_st_bots_fill", centre, UiKit::Center, {0.0f, -300.0f}, {680.0f, 46.0f}, false,
                            StatusWords("label_st_bots_fill"));
    statusKey = "label_st_bots_fill";
    leaveButton = UiKit::Button("secondary", "label_lobby", centre, UiKit::Center, {-540.0f, -420.0f},
                                {360.0f, 96.0f}, [this] { Leave(); });
    actionButton = UiKit::Button("primary", "label_start", centre, UiKit::Center, {520.0f, -420.0f},
                                 {460.0f, 112.0f}, [this] { Action(); });
    actionWord = LabelOf(actionButton.Get(), "label_start");
    leaveWord = LabelOf(leaveButton.Get(), "label_lobby");
    leaveKey = "label_lobby";
    actionKey = "label_start";
    actionLook = "button_primary_normal";
}

// ---------------------------------------------------------------------------------------------------
// Room actions

void RoomScreen::Tap(int slot) {
    if (NetSim* n = NetSim::Instance()) n->TapSeat(slot);
    // Zero lies in the past for the refresh clock, so the next Update redraws without waiting out
    // the rest of the 0.1 s interval.
    nextRefresh = 0.0f;
}

void RoomScreen::Action() {
    NetSim* n = NetSim::Instance();
    // The Enter key and the button both end up here, so the check for being in the room covers
    // both.
    if (!n || !n->InRoom()) return;
    if (n->IsHost())
        n->PressStart();
    else
        n->SetReady(!n->SeatReady(n->MySlot()));
    nextRefresh = 0.0f;
}

void RoomScreen::Leave() {
    GameFlow::QuitToLobby();
}

// ---------------------------------------------------------------------------------------------------
// Per frame

void RoomScreen::Update() {
    NetSim* n = NetSim::Instance();
    const bool on = n && n->On();
    const bool joining = on && n->Joining();
    const bool wanted = on && (n->InRoom() || joining);
    // Runs on a change only, because SetOpen throws away the seat build and closes the pause menu.
    // It comes before the early return so that closing is handled too.
    if (wanted != isOpen) SetOpen(wanted);
    if (!isOpen) return;

    const bool searching = n->Searching();
    ShowFace(n, searching, joining);
    // SetOpen zeroes nextRefresh, so a screen opened a few lines above fills its room face in this
    // same frame. While searching or joining, the seats are not read at all.
    if (!searching && !joining && Time::unscaledTime >= nextRefresh) {
        nextRefresh = Time::unscaledTime + RefreshEvery;
        SetLeaveWord("label_lobby");
        Refresh(*n);
    }
    SetTitle(n->Quick() ? "label_quick_match" : "label_room");
    // Sits outside the refresh interval, so that a key press between two refreshes is not lost.
    if (!searching && !joining && Input::KeyPressed(Key::Enter)) Action();
    // Repeated each frame while open, so an overlay that turns up or is switched on later goes out
    // of sight as well.
    HideGameUi();
}

void RoomScreen::ShowFace(NetSim* n, bool searching, bool joining) {
    // Searching and joining share the search panel and hide the teams and the action button. If
    // both are true, searching wins below and the countdown is shown.
    const bool waiting = searching || joining;
    Show(teams, !waiting);
    if (actionButton) Show(Handle<GameObject>(&actionButton->gameObject()), !waiting);
    Show(searchBox, waiting);
    if (status) Show(Handle<GameObject>(&status->gameObject()), !searching);
    if (searching) {
        SetSearchStatus("label_st_searching");
        if (timer) {
            Show(Handle<GameObject>(&timer->gameObject()), true);
            timer->Set(SearchClock(n->SearchLeft()));
        }
        // Only the two waiting faces touch the code box here; in the room Refresh decides, by
        // whether there is a code.
        Show(codeBox, false);
        SetLeaveWord("label_cancel");
    } else if (joining) {
        SetSearchStatus("label_st_connecting");
        if (timer) Show(Handle<GameObject>(&timer->gameObject()), false);
        Show(codeBox, false);
    }
}

void RoomScreen::SetTitle(const std::string& key) {
    // lastState starts empty, so the first real key always gets through.
    if (key == lastState) return;
    lastState = key;
    Put(title, key);
}

void RoomScreen::SetLeaveWord(const std::string& key) {
    if (key == leaveKey) return;
    leaveKey = key;
    // The key must be one that LabelWords knows, as its result is passed straight on as the
    // placeholder; label_lobby and label_cancel both are.
    if (UiImage* w = leaveWord.Get()) UiKit::SetSprite(*w, key, false, LabelWords(key));
}

void RoomScreen::SetSearchStatus(const std::string& key) {
    if (key == searchKey) return;
    searchKey = key;
    Put(searchStatus, key);
}

void RoomScreen::HideGameUi() {
    if (MatchHud* hud = MatchHud::Instance()) hud->SetHidden(true);
    // The button is asked first, so this per-frame call changes it only when it is visible.
    if (PauseMenu* pause = PauseMenu::Instance(); pause && pause->ButtonVisible()) pause->SetButtonVisible(false);
    if (TouchControls* touch = TouchControls::Instance()) touch->SetVisible(false);
}

void RoomScreen::ShowGameUi() {
    if (MatchHud* hud = MatchHud::Instance()) hud->SetHidden(false);
    if (PauseMenu* pause = PauseMenu::Instance()) pause->SetButtonVisible(true);
    if (TouchControls* touch = TouchControls::Instance()) touch->SetVisible(true);
}

void RoomScreen::SetOpen(bool on) {
    isOpen = on;
    Show(root, on);
    // -1 never equals a seat count, so the next Refresh builds new cards for whatever room is
    // entered.
    builtFor = -1;
    nextRefresh = 0.0f;
    if (CarCamera* f = follow.Get(); f && !f->IsDestroying()) {
        // The chase camera must be off while the orbit steers, or both would set the same camera.
        // On closing it is switched on before Recenter, so that the match view does not start from
        // the orbit's last place.
        f->SetEnabled(!on);
        if (!on) f->Recenter();
    }
    if (on) {
        // A pause menu left open would sit over the room, where Escape no longer reaches it.
        if (PauseMenu* pause = PauseMenu::Instance(); pause && pause->IsOpen()) pause->Close();
    } else {
        ShowGameUi();
        // A host who starts alone keeps the code in sight, so that a friend can still come in.
        const NetSim* n = NetSim::Instance();
        // Closing also happens when the session ends or the player leaves, so Playing is what
        // tells a started match from those.
        if (n && n->IsHost() && n->Playing() && n->GuestTotal() == 0) RoomCodeBadge::Show(n->RoomCode());
    }
    Log::Info(std::string("ROOM screen ") + (on ? "open" : "closed"));
}

// ---------------------------------------------------------------------------------------------------
// The room face

void RoomScreen::MakeTeamPanel(bool blue) {
    const float x = blue ? BlueX : OrangeX;
    // BuildSeats calls this just before the team's first card, which puts the panel ahead of that
    // team's cards among the children of teams.
    UiImage* panel = UiKit::Picture("panel_big", teams->transform(), UiKit::Center, {x, -10.0f}, {800.0f, 430.0f},
                                    true, " ");
    panel->gameObject().SetName(blue ? "TEAM BLUE" : "TEAM ORANGE");
    UiKit::Picture(blue ? "label_blue" : "label_orange", panel->transform(), UiKit::Center, {0.0f, 168.0f},
                   {170.0f, 46.0f}, false, std::nullopt);
}

void RoomScreen::BuildSeats(NetSim& n) {
    // Returning before builtFor is set keeps the build due, so a later Refresh tries again.
    if (!teams) return;
    // Destroyed at the frame's end: hidden now, so that old and new cards never show together.
    for (Transform* child : teams->transform().Children()) {
        child->gameObject().SetActive(false);
        GameObject::Destroy(&child->gameObject());
    }
    const int count = n.SeatCount();
    // Refresh compares this with the session's seat count, so a changed count leads to a rebuild
    // while changed occupants only update the cards.
    builtFor = count;
    // The three lists are sized together because RefreshSeat uses one index for cards and seats.
    // Replacing them also drops the handles to the old cards.
    seats.assign(static_cast<size_t>(count), nullptr);
    cards.assign(static_cast<size_t>(count), Card{});
    seatSlot.assign(static_cast<size_t>(count), 0);
    bool blueSeen = false, orangeSeen = false;
    for (int i = 0; i < count; ++i) {
        const bool blue = n.SeatTeam(i) == "Blue";
        bool& seen = blue ? blueSeen : orangeSeen;
        const bool first = !seen;
        if (first) MakeTeamPanel(blue);
        seen = true;
        const float x = blue ? BlueX : OrangeX;
        // With fewer than four seats, each card sits at -20. With four, a team's first card is at
        // 55 and its second at -125: 180 apart with cards 160 high, which leaves a gap of 20. The
        // layout has no third place for a team.
        const float y = count < 4 ? CardYOne : first ? CardYFirst : CardYSecond;
        // The index is captured by value, so each card keeps its own seat number after the loop
        // has moved on.
        UiImage* card = UiKit::Card(teams->transform(), UiKit::Center, {x, y}, CardSize, [this, i] { Tap(i); });
        card->gameObject().SetName("SEAT " + std::to_string(i));
        Transform& t = card->transform();
        Card& c = cards[static_cast<size_t>(i)];
        c.car = UiKit::Picture("garage_car_madar", t, UiKit::Center, {-235.0f, 0.0f}, {220.0f, 132.0f}, false,
                               std::nullopt);
        c.name = UiKit::Picture("label_bot", t, UiKit::Center, {45.0f, 24.0f}, {250.0f, 46.0f}, false, "BOT");
        c.tag = UiKit::Picture("label_tap_to_sit", t, UiKit::Center, {45.0f, -30.0f}, {250.0f, 30.0f}, false,
                               "TAP TO SIT");
        c.ready = UiKit::Picture("icon_check_neon", t, UiKit::Center, {290.0f, 0.0f}, {70.0f, 70.0f}, false, "OK");
        // The keys match the placeholders just made, so RefreshSeat swaps only the pictures that
        // differ, such as the name of a seat that is not a bot.
        c.carKey = "garage_car_madar";
        c.nameKey = "label_bot";
        c.tagKey = "label_tap_to_sit";
        seats[static_cast<size_t>(i)] = card;
        seatSlot[static_cast<size_t>(i)] = i;
    }
}

void RoomScreen::Refresh(NetSim& n) {
    // Has to come first, since the loop below runs over cards, which is empty until the first
    // build.
    if (builtFor != n.SeatCount()) BuildSeats(n);
    for (int i = 0; i < static_cast<int>(cards.size()); ++i)
        RefreshSeat(n, i);

    const std::string& roomCode = n.RoomCode();
    Show(codeBox, !roomCode.empty());
    if (!roomCode.empty() && code) code->Set(roomCode);

    if (n.IsHost()) {
        // The order of the tests matters. Someone not ready comes first, then a host without
        // guests, then free seats. With four seats, a host and one ready guest get
        // label_st_bots_fill; four ready people get label_st_press_start.
        const bool all = n.AllReady();
        bool everyoneHuman = true;
        for (int s = 0; s < n.SeatCount(); ++s)
            everyoneHuman = everyoneHuman && n.Human(s);
        SetStatus(!all                   ? "label_st_waiting_ready"
                  : n.GuestTotal() == 0  ? "label_st_waiting"
                  : !everyoneHuman       ? "label_st_bots_fill"
                                         : "label_st_press_start");
        // START depends on readiness alone, so a host without guests can start as soon as AllReady
        // holds.
        SetAction("label_start", all, true);
        return;
    }
    const bool ready = n.SeatReady(n.MySlot());
    SetStatus(ready ? "label_st_waiting_host" : "label_st_press_ready");
    // A guest's button is always enabled, as it toggles. Once ready it reads CANCEL in the
    // secondary look, and pressing it takes the readiness back.
    SetAction(ready ? "label_cancel" : "label_ready", true, !ready);
}

void RoomScreen::RefreshSeat(NetSim& n, int i) {
    // The index is not checked here; Refresh passes only those within cards.
    Card& c = cards[static_cast<size_t>(i)];
    const NetSim::SeatKind k = n.Kind(i);
    const std::string car = n.SeatCar(i);
    if (UiImage* card = seats[static_cast<size_t>(i)].Get()) UiKit::Select(*card, k == NetSim::SeatKind::Me);

    // For car "madar" in team "Blue" this gives "car_madar_blue|garage_car_madar". The key set at
    // build time has no such form, so the first refresh always replaces the car picture.
    const std::string carKey = "car_" + car + "_" + Lower(n.SeatTeam(i)) + "|garage_car_" + car;
    if (carKey != c.carKey && c.car) UiKit::SetSprite(*c.car, carKey, false, UiKit::Upper(car));
    c.carKey = carKey;

    const std::string name = k == NetSim::SeatKind::Me       ? "label_you"
                             : k == NetSim::SeatKind::Player ? "label_player"
                                                             : "label_bot";
    if (name != c.nameKey) Put(c.name, name);
    c.nameKey = name;

    const bool ready = n.SeatReady(i);
    // The first match wins: a host's seat reads HOST even when not ready, and only the host sees
    // TAP TO MOVE, on other ready players. What is left, such as a guest's own ready seat, keeps
    // an empty tag, which hides the label.
    std::string tag;
    if (k == NetSim::SeatKind::Bot)
        tag = "label_tap_to_sit";
    else if (n.IsHostSeat(i))
        tag = "label_host";
    else if (!ready)
        tag = "label_not_ready";
    else if (k == NetSim::SeatKind::Player && n.IsHost())
        tag = "label_tap_to_move";
    SetTag(c, tag);
    // Bots never get the mark, whatever the session says about their readiness.
    if (c.ready) Show(Handle<GameObject>(&c.ready->gameObject()), k != NetSim::SeatKind::Bot && ready);
}

void RoomScreen::SetTag(Card& c, const std::string& key) {
    if (UiImage* tag = c.tag.Get()) Show(Handle<GameObject>(&tag->gameObject()), !key.empty());
    // An empty key hides the picture but leaves its sprite alone. Since tagKey then becomes empty,
    // the next real key is put on again even if it is the one from before.
    if (!key.empty() && key != c.tagKey) Put(c.tag, key);
    c.tagKey = key;
}

std::string RoomScreen::SearchClock(float secondsLeft) {
    // Rounding up keeps the clock at 0:01 until the time is really over, and the floor of 0 turns
    // a negative rest into 0:00. For example, 64.2 s becomes 65 and prints as 1:05.
    const int s = std::max(0, static_cast<int>(std::ceil(secondsLeft)));
    return fmt::format("{}:{:02}", s / 60, s % 60);
}

std::string RoomScreen::StatusWords(const std::string& st) {
    if (st == "label_st_waiting") return "WAITING FOR PLAYERS / EMPTY SEATS ARE BOTS";
    if (st == "label_st_waiting_ready") return "WAITING FOR PLAYERS TO BE READY";
    if (st == "label_st_waiting_host") return "WAITING FOR THE HOST";
    if (st == "label_st_press_ready") return "PRESS READY";
    if (st == "label_st_connecting") return "CONNECTING";
    if (st == "label_st_press_start") return "EVERYONE IS READY, PRESS START";
    // The fallback also serves label_st_bots_fill, which has no line of its own above.
    return "EMPTY SEATS PLAY AS BOTS";
}

void RoomScreen::SetStatus(const std::string& st) {
    if (st == statusKey) return;
    statusKey = st;
    if (UiImage* s = status.Get()) UiKit::SetSprite(*s, st, false, StatusWords(st));
}

void RoomScreen::SetAction(const std::string& word, bool on, bool primary) {
    ::Button* b = actionButton.Get();
    if (!b) return;
    // Set before the sprite checks and on each call, because the enabled state is not among the
    // remembered keys.
    b->SetInteractable(on);
    const std::string look = !on ? "button_primary_disabled" : primary ? "button_primary_normal" : "button_secondary_normal";
    UiImage* label = actionWord.Get();
    // A new word counts as well as a new look: without a label picture the word is part of the
    // button's own placeholder and has to be redrawn with it.
    if (look != actionLook || word != actionKey)
        if (auto* img = b->gameObject().GetComponent<UiImage>())
            // Without a label picture the button's own placeholder carries the word.
            UiKit::SetSprite(*img, look, true, label ? std::string(" ") : UiKit::Word(word));
    actionLook = look;
    if (word != actionKey && label) UiKit::SetSprite(*label, word, false, UiKit::Word(word));
    // Stored last, since both comparisons above need the previous word.
    actionKey = word;
}

// ---------------------------------------------------------------------------------------------------
// The orbit camera

Vector3 RoomScreen::OrbitPosition(float degrees) {
    const float a = degrees * Mathf::Deg2Rad;
    // An ellipse around the arena's origin: 0 degrees gives (0, 10.5, 34) and 90 degrees gives
    // (25, 10.5, 0).
    return {OrbitX * std::sin(a), OrbitHeight, OrbitZ * std::cos(a)};
}

Vector3 RoomScreen::OrbitForward(float degrees) {
    const float a = degrees * Mathf::Deg2Rad;
    // The look point (0, 1.2, 0) minus OrbitPosition at the same angle, so the two must change
    // together. At 0 degrees it is (0, -9.3, -34); the length is not brought to 1.
    return {-OrbitX * std::sin(a), LookHeight - OrbitHeight, -OrbitZ * std::cos(a)};
}

void RoomScreen::LateUpdate() {
    if (isOpen) OrbitCamera();
}

void RoomScreen::OrbitCamera() {
    Camera* c = cam.Get();
    if (!c) return;
    // Unscaled time keeps the camera moving when the game's time scale is 0. At 6 degrees per
    // second a round takes 60 s, and the angle is kept between openings, so the orbit goes on from
    // where it stopped.
    orbit += OrbitSpeed * Time::unscaledDeltaTime;
    c->transform().SetPositionAndRotation(OrbitPosition(orbit), Quaternion::LookRotation(OrbitForward(orbit)));
    // Worked out anew each frame, so a change of the window's aspect or of the setting shows at
    // once. A setting of 90 would put 72 into the conversion.
    const float fov = CarCamera::VerticalFov(OrbitFovShare * GameSettings::D().fov, c->Aspect());
    if (!Mathf::Approximately(c->fieldOfView, fov)) c->fieldOfView = fov;
}

// ---------------------------------------------------------------------------------------------------
// Probes

const std::string& RoomScreen::SeatName(int i) const {
    // Gives the remembered key, not the picture's state. The reference points into cards, so it
    // must not be kept across a rebuild of the seats.
    return i >= 0 && i < static_cast<int>(cards.size()) ? cards[static_cast<size_t>(i)].nameKey : None;
}

const std::string& RoomScreen::SeatTag(int i) const {
    return i >= 0 && i < static_cast<int>(cards.size()) ? cards[static_cast<size_t>(i)].tagKey : None;
}

const std::string& RoomScreen::SeatCar(int i) const {
    return i >= 0 && i < static_cast<int>(cards.size()) ? cards[static_cast<size_t>(i)].carKey : None;
}

bool RoomScreen::SeatReadyShown(int i) const {
    if (i < 0 || i >= static_cast<int>(cards.size())) return false;
    const UiImage* r = cards[static_cast<size_t>(i)].ready.Get();
    // Reads the real picture, as the mark has no remembered key.
    return r && r->gameObject().ActiveSelf();
}

bool RoomScreen::TeamsShown() const {
    // Looks at the group's own switch and not at its parents, so it can be true while the whole
    // screen is closed; ask IsOpen as well. The other shown probes work the same way.
    return Shown(teams);
}

bool RoomScreen::SearchShown() const {
    return Shown(searchBox);
}

bool RoomScreen::CodeShown() const {
    return Shown(codeBox);
}

bool RoomScreen::StatusLineShown() const {
    return status && status->gameObject().ActiveSelf();
}

bool RoomScreen::TimerShown() const {
    return timer && timer->gameObject().ActiveSelf();
}

std::string RoomScreen::TimerText() const {
    // Hiding the timer does not clear it, so the last countdown can still be read after the
    // search.
    return timer ? timer->Value() : "";
}

std::string RoomScreen::CodeText() const {
    return code ? code->Value() : "";
}
