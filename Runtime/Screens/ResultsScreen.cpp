/*
 * Shows the outcome once a match has ended, with a delay in between. The MatchEnd event only
 * starts the countdown in pending; Update runs it down and calls Show, which reads winner, scores
 * and team from the match at that moment. Show and Hide mirror each other over isOpen, the root
 * object, the HUD and the covered controls, so a change to one usually needs its counterpart in
 * the other. Update also hides the screen, or drops the countdown, as soon as the match is no
 * longer in its Ended phase.
 */
#include "Runtime/Screens/ResultsScreen.h"

#include "Engine/Core/GameObject.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/Time.h"
#include "Engine/UI/Button.h"
#include "Engine/UI/Canvas.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/UiImage.h"
#include "Runtime/Control/TouchControls.h"
#include "Runtime/Match/Cosmetics.h"
#include "Runtime/Match/GameEvents.h"
#include "Runtime/Match/GameFlow.h"
#include "Runtime/Match/GameSettings.h"
#include "Runtime/Match/GameTime.h"
#include "Runtime/Match/MatchManager.h"
#include "Runtime/Match/Sim.h"
#include "Runtime/Screens/DigitText.h"
#include "Runtime/Screens/MatchHud.h"
#include "Runtime/Screens/PauseMenu.h"
#include "Runtime/Screens/UiKit.h"

namespace {
Handle<ResultsScreen> instance;
// Lives as long as the program, so the probes below can return a reference to it when there are no
// digits to ask.
const std::string None;

// Rejects a screen that is still reachable by handle but already marked for destruction, so Ensure
// can make a new one in its place.
bool Live(const Component* c) {
    return c && !c->IsDestroying() && !c->gameObject().IsDestroying();
}
} // namespace

void ResultsScreen::Ensure() {
    if (Instance()) return;
    MatchManager* m = SceneManager::FindObjectOfType<MatchManager>();
    if (!m) return;
    GameObject::Create("RESULTS_SCREEN", m->gameObject().GetScene())->AddComponent<ResultsScreen>();
}

ResultsScreen* ResultsScreen::Instance() {
    ResultsScreen* r = instance.Get();
    return Live(r) ? r : nullptr;
}

// ---------------------------------------------------------------------------------------------------
// Building

void ResultsScreen::Awake() {
    instance = this;
    match = SceneManager::FindObjectOfType<MatchManager>();
    Build();
}

void ResultsScreen::Build() {
    // The veil reaches the screen's edges: no safe area here.
    canvas = UiKit::MakeCanvas("RESULTS_CANVAS", CanvasOrder, &transform());
    RectTransform* all = UiKit::Fill(UiKit::Rect("RESULTS", canvas->transform(), UiKit::Center, {}, {}));
    root = &all->gameObject();
    UiKit::Veil(all->transform(), VeilAlpha);
    Transform& centre = UiKit::Rect("CENTRE", all->transform(), UiKit::Center, {}, {})->transform();
    // Shifts both score numbers up by 6 units, so they stand at y = -12 in boxes centred at y =
    // -18.
    const Vector2 lift{0.0f, DigitLift};

    banner =
        UiKit::Picture("banner_victory", centre, UiKit::Center, BannerPos, BannerSize, false, std::nullopt);
    UiKit::Picture("label_final_score", centre, UiKit::Center, FinalPos, FinalSize, false, std::nullopt);
    UiKit::Picture("hud_score_blue", centre, UiKit::Center, BlueBox, BoxSize, false, " ");
    UiKit::Picture("hud_score_orange", centre, UiKit::Center, OrangeBox, BoxSize, false, " ");
    DigitText::Make("dash", centre, UiKit::Center, DashPos, "big", DashH)->Set("-");
    blue = DigitText::Make("blue", centre, UiKit::Center, BlueBox + lift, "big", DigitH);
    orange = DigitText::Make("orange", centre, UiKit::Center, OrangeBox + lift, "big", DigitH);
    playerName = UiKit::Picture("label_player_madar", centre, UiKit::Center, {BlueBox.x, NameY}, NameSize,
                                false, std::nullopt);
    botName = UiKit::Picture("label_bot_brisko", centre, UiKit::Center, {OrangeBox.x, NameY}, NameSize, false,
                             std::nullopt);
    lobbyButton = UiKit::Button("secondary", "label_lobby", centre, UiKit::Center, LobbyPos, BtnSize,
                                [this] { Lobby(); });
    rematchButton = UiKit::Button("primary", "label_rematch", centre, UiKit::Center, RematchPos, BtnSize,
                                  [this] { Rematch(); });
    waitHost = UiKit::Picture("label_st_waiting_host", centre, UiKit::Center, WaitPos, WaitSize, false,
                              "WAITING FOR THE HOST");
    // Switched off only after everything is built; Show fills in the real banner, scores and names
    // before switching it on.
    root->SetActive(false);
}

// ---------------------------------------------------------------------------------------------------
// Events, heard only while enabled

void ResultsScreen::OnEnable() {
    // Makes enabling repeatable: the old subscriptions go before new ones are taken, so one match
    // end starts one countdown.
    Unsubscribe();
    endSub = GameEvents::MatchEnd.Subscribe([this](const std::string& w) { OnEnd(w); });
    newMatchSub = GameEvents::NewMatch.Subscribe([this] { Hide(); });
}

void ResultsScreen::OnDisable() {
    Unsubscribe();
}

ResultsScreen::~ResultsScreen() {
    Unsubscribe();
}

void ResultsScreen::Unsubscribe() {
    GameEvents::MatchEnd.Unsubscribe(endSub);
    GameEvents::NewMatch.Unsubscribe(newMatchSub);
    // Cleared because OnDisable and the destructor both come through here, and the second call
    // must not reuse old ids.
    endSub = newMatchSub = 0;
}

void ResultsScreen::OnEnd(const std::string&) {
    // Show reads the winner from the match itself.
    if (match && match->HasPlayer()) pending = Delay;
}

// ---------------------------------------------------------------------------------------------------
// Per frame

void ResultsScreen::Update() {
    // The countdown starts at 1.5 s and stands still while the game is paused. It ignores time
    // scale, so slow motion does not stretch it.
    if (pending > 0.0f && !GameTime::Paused()) {
        pending -= Time::unscaledDeltaTime;
        if (pending <= 0.0f) Show();
    }
    // Runs after the countdown, so a screen opened a moment ago is closed again if the match has
    // already moved on. It also means the phase must be Ended by the first Update after MatchEnd,
    // or the countdown is dropped.
    if ((isOpen || pending > 0.0f) && match && match->CurrentPhase() != MatchManager::Phase::Ended) Hide();
}

// ---------------------------------------------------------------------------------------------------
// Showing and hiding

void ResultsScreen::Show() {
    // Stops a countdown still running when Show is called directly, so Update does not show the
    // screen a second time.
    pending = -1.0f;
    isOpen = true;
    const std::string local = match ? match->LocalTeam() : "Blue";
    // Any winner other than the local team, and also a missing match, gives the defeat banner.
    bannerShown = match && match->Winner() == local ? "banner_victory" : "banner_defeat";
    if (banner) UiKit::SetSprite(*banner, bannerShown, false, std::nullopt);
    if (blue) blue->Set(std::to_string(match ? match->BlueScore() : 0));
    if (orange) orange->Set(std::to_string(match ? match->OrangeScore() : 0));
    ShowNames(local);
    ShowButtons();
    if (root) root->SetActive(true);
    // The results never sit under an open pause menu (online, where no hold stops the delay).
    if (PauseMenu* pause = PauseMenu::Instance(); pause && pause->IsOpen()) pause->Close();
    // The banner slots are emptied as well as hidden, so the end banner does not reappear when
    // Hide brings the HUD back.
    if (MatchHud* hud = MatchHud::Instance()) {
        hud->HideBanner();
        hud->SetHidden(true);
    }
    ShowCovered(false);
}

void ResultsScreen::ShowNames(const std::string& localTeam) {
    std::string leftWords, rightWords;
    // Car names fit only one person against one bot. Online or with larger teams the sides are
    // named by colour, and the local one becomes YOU: for "Orange" the labels read BLUE and YOU.
    if (MatchManager::Online() || (match && match->TeamSize() > 1)) {
        const bool blueMine = localTeam == "Blue", orangeMine = localTeam == "Orange";
        playerLabel = blueMine ? "label_you" : "label_blue";
        leftWords = blueMine ? "YOU" : "BLUE";
        botLabel = orangeMine ? "label_you" : "label_orange";
        rightWords = orangeMine ? "YOU" : "ORANGE";
    } else {
        const std::string car = GameSettings::D().carId;
        const std::string bot = Cosmetics::BotCarFor(car);
        // The sprite name is built from the car id, so each selectable car needs matching art; the
        // words passed below are the fallback. A car "abc" gives "label_player_abc" and, in
        // capitals, "ABC / YOU".
        playerLabel = "label_player_" + car;
        leftWords = UiKit::Upper(car) + " / YOU";
        botLabel = "label_bot_" + bot;
        rightWords = UiKit::Upper(bot) + " / BOT";
    }
    if (playerName) UiKit::SetSprite(*playerName, playerLabel, false, leftWords);
    if (botName) UiKit::SetSprite(*botName, botLabel, false, rightWords);
}

void ResultsScreen::ShowButtons() {
    // Offline the player may always ask for a rematch; online only the side with authority over
    // the simulation may.
    const bool rematch = !MatchManager::Online() || Sim::Authority;
    if (rematchButton) rematchButton->gameObject().SetActive(rematch);
    if (lobbyButton)
        if (auto* r = lobbyButton->gameObject().GetComponent<RectTransform>())
            r->anchoredPosition = rematch ? LobbyPos : Vector2{0.0f, LobbyPos.y};
    if (waitHost) waitHost->gameObject().SetActive(!rematch);
}

void ResultsScreen::Hide() {
    // Cleared before the early return, so hiding also cancels a screen that is still waiting to
    // open.
    pending = -1.0f;
    if (!isOpen) return;
    isOpen = false;
    if (root) root->SetActive(false);
    if (MatchHud* hud = MatchHud::Instance()) hud->SetHidden(false);
    ShowCovered(true);
}

void ResultsScreen::ShowCovered(bool on) {
    if (PauseMenu* pause = PauseMenu::Instance()) pause->SetButtonVisible(on);
    if (TouchControls* touch = TouchControls::Instance()) touch->SetVisible(on);
}

void ResultsScreen::Rematch() {
    // Hiding first gives the HUD and controls back before the room or the new match takes over.
    Hide();
    if (MatchManager::Online()) {
        if (BackToRoom) BackToRoom();
    } else if (match) {
        match->NewMatch();
    }
}

void ResultsScreen::Lobby() {
    Hide();
    GameFlow::QuitToLobby();
}

// ---------------------------------------------------------------------------------------------------
// Probes

const std::string& ResultsScreen::BlueShown() const {
    // The handle is tested first because the digits can be destroyed before the screen is asked.
    return blue ? blue->Value() : None;
}

const std::string& ResultsScreen::OrangeShown() const {
    return orange ? orange->Value() : None;
}

bool ResultsScreen::WaitingNoteShown() const {
    return waitHost && waitHost->gameObject().ActiveSelf();
}
