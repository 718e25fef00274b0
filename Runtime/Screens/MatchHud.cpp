/*
 * Builds the in-match scoreboard and two banner slots in code and keeps them in step with the
 * match. Two flows feed it: Update polls the match manager for scores, clock and phase and redraws
 * only what changed, while game events start banners. A banner lives in a slot that Show starts,
 * Tick ages and Hide ends.
 */
#include "Runtime/Screens/MatchHud.h"

#include "Engine/Core/GameObject.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/Time.h"
#include "Engine/UI/Canvas.h"
#include "Engine/UI/CanvasGroup.h"
#include "Engine/UI/GraphicRaycaster.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/UiImage.h"
#include "Engine/UI/UiSkin.h"
#include "Runtime/Match/GameEvents.h"
#include "Runtime/Match/GameTime.h"
#include "Runtime/Match/MatchManager.h"
#include "Runtime/Screens/DigitText.h"
#include "Runtime/Screens/UiKit.h"

#include <cmath>
#include <string>

namespace {
Handle<MatchHud> instance;
// Lets the probes return a reference when a digit text is absent; a temporary would dangle.
const std::string None;
constexpr Color BlueLine{0.1f, 0.45f, 1.0f, 1.0f};
constexpr Color OrangeLine{1.0f, 0.4f, 0.05f, 1.0f};
/// A main-slot banner longer than this is the end banner, held by the phase instead of a timer (s).
constexpr float HeldByPhase = 100.0f;

/// A HUD that is going (its arena unloading) no longer counts.
bool Live(const Component* c) {
    return c && !c->IsDestroying() && !c->gameObject().IsDestroying();
}
} // namespace

// May be called repeatedly: it makes a HUD only when no live one exists and a match manager does.
// The HUD goes into the manager's scene, so it unloads with that arena.
void MatchHud::Ensure() {
    if (Instance()) return;
    MatchManager* m = SceneManager::FindObjectOfType<MatchManager>();
    if (!m) return;
    GameObject::Create("MATCH_HUD", m->gameObject().GetScene())->AddComponent<MatchHud>();
}

MatchHud* MatchHud::Instance() {
    MatchHud* h = instance.Get();
    return Live(h) ? h : nullptr;
}

// ---------------------------------------------------------------------------------------------------
// Building

void MatchHud::Awake() {
    instance = this;
    match = SceneManager::FindObjectOfType<MatchManager>();
    Build();
}

// The subscriptions capture this, so they must be gone before the object is, even if OnDisable did
// not run.
MatchHud::~MatchHud() {
    Unsubscribe();
}

void MatchHud::Build() {
    staticCanvas = UiKit::MakeCanvas("HUD_STATIC", StaticOrder, &transform());
    liveCanvas = UiKit::MakeCanvas("HUD_LIVE", LiveOrder, &transform());
    // Without their raycasters the two canvases take no pointer input away from what lies beneath.
    for (Canvas* c : {staticCanvas.Get(), liveCanvas.Get()})
        GameObject::Destroy(c->gameObject().GetComponent<GraphicRaycaster>());
    Transform& staticSafe = UiKit::SafeArea(staticCanvas->transform())->transform();
    Transform& liveSafe = UiKit::SafeArea(liveCanvas->transform())->transform();

    boardStatic = &UiKit::Rect("SCOREBOARD", staticSafe, UiKit::TopCenter, {}, {})->gameObject();
    Transform& board = boardStatic->transform();
    UiKit::Picture("hud_score_blue", board, UiKit::TopCenter, BluePos, ScoreBox, false, " ");
    clockBox = UiKit::Picture("hud_clock", board, UiKit::TopCenter, ClockPos, ClockBoxSize, false, " ");
    UiKit::Picture("hud_score_orange", board, UiKit::TopCenter, OrangePos, ScoreBox, false, " ");
    // Where the skin has no score picture, a coloured line tells the teams apart. TeamLine hangs
    // it on boardStatic, which therefore has to exist by now.
    if (!UiSkin::Get("hud_score_blue")) TeamLine(BluePos, BlueLine);
    if (!UiSkin::Get("hud_score_orange")) TeamLine(OrangePos, OrangeLine);

    boardLive = &UiKit::Rect("SCOREBOARD_DIGITS", liveSafe, UiKit::TopCenter, {}, {})->gameObject();
    Transform& digits = boardLive->transform();
    const Vector2 lift{0.0f, DigitLift};
    blueDigits = DigitText::Make("blue", digits, UiKit::TopCenter, BluePos + lift, "big", ScoreDigitH);
    clockDigits = DigitText::Make("clock", digits, UiKit::TopCenter, ClockPos + lift, "big", ClockDigitH);
    orangeDigits = DigitText::Make("orange", digits, UiKit::TopCenter, OrangePos + lift, "big", ScoreDigitH);

    main = MakeSlot("BANNER", liveSafe, MainSlotPos);
    top = MakeSlot("BANNER_TOP", liveSafe, TopSlotPos);
}

void MatchHud::TeamLine(Vector2 at, Color c) {
    RectTransform* r = UiKit::Rect("team line (placeholder)", boardStatic->transform(), UiKit::TopCenter,
                                   {at.x, at.y - 46.0f}, {150.0f, 8.0f});
    auto* img = r->gameObject().AddComponent<UiImage>();
    img->color = c;
    img->raycastTarget = false;
}

// Show sizes only the outer rect, and the picture stretched over it follows. The slot starts
// inactive, which makes Tick skip it until a banner is shown.
MatchHud::Slot MatchHud::MakeSlot(const std::string& name, Transform& parent, Vector2 pos) {
    Slot s;
    s.r = UiKit::Rect(name, parent, UiKit::Center, pos, {});
    auto* g = s.r->gameObject().AddComponent<CanvasGroup>();
    g->blocksRaycasts = false;
    g->interactable = false;
    s.g = g;
    RectTransform* picture = UiKit::Fill(UiKit::Rect("picture", s.r->transform(), UiKit::Center, {}, {}));
    auto* img = picture->gameObject().AddComponent<UiImage>();
    img->raycastTarget = false;
    s.img = img;
    s.r->gameObject().SetActive(false);
    return s;
}

// ---------------------------------------------------------------------------------------------------
// Events: subscribed only while enabled, so that nothing calls into a HUD whose arena has gone.

void MatchHud::OnEnable() {
    // Dropping old subscriptions first keeps a repeated enable from answering each event twice.
    Unsubscribe();
    countdownSub = GameEvents::Countdown.Subscribe([this](int n) { OnCountdown(n); });
    goalSub = GameEvents::Goal.Subscribe([this](const std::string& team, Vector3 at) { OnGoal(team, at); });
    overtimeSub = GameEvents::Overtime.Subscribe([this] { OnOvertime(); });
    endSub = GameEvents::MatchEnd.Subscribe([this](const std::string& w) { OnEnd(w); });
    newMatchSub = GameEvents::NewMatch.Subscribe([this] { OnNewMatch(); });
}

void MatchHud::OnDisable() {
    Unsubscribe();
}

void MatchHud::Unsubscribe() {
    GameEvents::Countdown.Unsubscribe(countdownSub);
    GameEvents::Goal.Unsubscribe(goalSub);
    GameEvents::Overtime.Unsubscribe(overtimeSub);
    GameEvents::MatchEnd.Unsubscribe(endSub);
    GameEvents::NewMatch.Unsubscribe(newMatchSub);
    // Zero marks no subscription, so a later call, such as the destructor's, does not reuse an old
    // id.
    countdownSub = goalSub = overtimeSub = endSub = newMatchSub = 0;
}

// A 3 shows banner_count_3; zero or less shows the go banner. Each call restarts the main slot, so
// a new number replaces the last one even before its time is up.
void MatchHud::OnCountdown(int n) {
    if (n >= 1)
        Show("banner_count_" + std::to_string(n), CountSize, CountSeconds, main);
    else
        Show("banner_count_go", GoSize, GoSeconds, main);
}

void MatchHud::OnGoal(const std::string& team, Vector3) {
    if (!match || match->InFreePlay()) return;
    Show(team == "Orange" ? "banner_goal_orange" : "banner_goal_blue", WideSize, GoalSeconds, main);
}

void MatchHud::OnOvertime() {
    // The top slot lets this stand together with a banner in the main one.
    Show("banner_overtime", WideSize * OvertimeScale, OvertimeSeconds, top);
}

// Victory needs the winner's name to equal the local team's exactly; without a manager the local
// team counts as Blue.
void MatchHud::OnEnd(const std::string& winner) {
    const std::string local = match ? match->LocalTeam() : "Blue";
    Show(winner == local ? "banner_victory" : "banner_defeat", WideSize, EndSeconds, main);
}

void MatchHud::OnNewMatch() {
    HideBanner();
    SetHidden(false);
}

// ---------------------------------------------------------------------------------------------------
// Banners

void MatchHud::Show(const std::string& sprite, Vector2 size, float length, Slot& slot) {
    // A banner already running in the slot is replaced and its time starts over.
    slot.name = sprite;
    slot.t = 0.0f;
    slot.length = length;
    if (!slot.r || !slot.img) return;
    slot.r->sizeDelta = size;
    UiKit::SetSprite(*slot.img, sprite, false, std::nullopt);
    // The first frame drawn before the next tick already starts the pop.
    UiKit::Pop(slot.r.Get(), slot.g.Get(), 0.0f, length, FadeOut);
    if (!hidden) slot.r->gameObject().SetActive(true);
}

void MatchHud::Hide(Slot& slot) {
    slot.name.clear();
    if (slot.r) slot.r->gameObject().SetActive(false);
}

void MatchHud::Tick(Slot& slot) {
    if (!slot.r || !slot.r->gameObject().ActiveSelf()) return;
    // Unscaled time keeps a banner's length the same under slow motion, so the pause has to be
    // checked by hand.
    if (!GameTime::Paused()) slot.t += Time::unscaledDeltaTime;
    if (slot.t >= slot.length)
        Hide(slot);
    else
        UiKit::Pop(slot.r.Get(), slot.g.Get(), slot.t, slot.length, FadeOut);
}

void MatchHud::HideBanner() {
    Hide(main);
    Hide(top);
}

// Switches the canvases rather than their objects, so banner slots keep their active state and go
// on ageing while unseen.
void MatchHud::SetHidden(bool on) {
    hidden = on;
    for (Canvas* c : {staticCanvas.Get(), liveCanvas.Get()})
        if (c) c->SetEnabled(!on);
}

// ---------------------------------------------------------------------------------------------------
// Per frame

void MatchHud::Update() {
    if (!match) return;
    ShowScoreboard();
    if (!match->InFreePlay()) RefreshDigits();
    // The end banner goes once the phase is not Ended, so the manager must be in that phase by the
    // first Update after MatchEnd, or the banner is hidden at once. The name check skips a slot
    // already hidden, whose length still holds the old value.
    if (main.length > HeldByPhase && !main.name.empty() &&
        match->CurrentPhase() != MatchManager::Phase::Ended)
        Hide(main);
    Tick(main);
    Tick(top);
}

void MatchHud::ShowScoreboard() {
    const bool wanted = !match->InFreePlay();
    // The static half's active flag stands for both halves, so frames without a change stop here.
    if (!boardStatic || boardStatic->ActiveSelf() == wanted) return;
    boardStatic->SetActive(wanted);
    if (boardLive) boardLive->SetActive(wanted);
}

void MatchHud::RefreshDigits() {
    if (match->BlueScore() != shownBlue) {
        shownBlue = match->BlueScore();
        if (blueDigits) blueDigits->Set(std::to_string(shownBlue));
    }
    if (match->OrangeScore() != shownOrange) {
        shownOrange = match->OrangeScore();
        if (orangeDigits) orangeDigits->Set(std::to_string(shownOrange));
    }
    // Overtime keys are negative and regular ones never are, so a switch always redraws.
    const int key = match->Overtime() ? -1 - static_cast<int>(std::floor(match->OvertimeTime()))
                                      : static_cast<int>(std::ceil(match->TimeLeft()));
    // The key only decides when to redraw; the text comes from ClockText. With 59.2 s left it is
    // 60 and stays so until 59 s are reached. Overtime gives -1 at 0 s and -13 at 12.7 s.
    if (key != shownClock) {
        shownClock = key;
        if (clockDigits) clockDigits->Set(match->ClockText());
    }
    if (match->Overtime() != overtimeBox) {
        overtimeBox = match->Overtime();
        if (clockBox)
            UiKit::SetSprite(*clockBox, overtimeBox ? "hud_clock_overtime" : "hud_clock", false, " ");
    }
}

// ---------------------------------------------------------------------------------------------------
// Probes

const std::string& MatchHud::ClockShown() const {
    return clockDigits ? clockDigits->Value() : None;
}

const std::string& MatchHud::BlueShown() const {
    return blueDigits ? blueDigits->Value() : None;
}

const std::string& MatchHud::OrangeShown() const {
    return orangeDigits ? orangeDigits->Value() : None;
}

// Reads the active flag only, so it stays true while SetHidden has the canvases off.
bool MatchHud::ScoreboardVisible() const {
    return boardStatic && boardStatic->ActiveSelf();
}
