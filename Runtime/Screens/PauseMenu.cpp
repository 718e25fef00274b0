/*
 * Builds the whole pause menu once in Awake and afterwards only switches parts of it on and off.
 * Open and Close keep three things in step: isOpen, the active state of the panel, and the named
 * hold on game time. The pause button and the per-frame key check go through Toggle, and the
 * application pause event goes straight to Open, so the refusals in Open cover each of these ways
 * in. Restart and a confirmed Quit call Close before they act on the match or the scene.
 */
#include "Runtime/Screens/PauseMenu.h"

#include "Engine/Core/Application.h"
#include "Engine/Core/GameObject.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/Time.h"
#include "Engine/Input/Input.h"
#include "Engine/UI/Button.h"
#include "Engine/UI/Canvas.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/UiImage.h"
#include "Engine/UI/UiSkin.h"
#include "Runtime/Match/GameFlow.h"
#include "Runtime/Match/GameSettings.h"
#include "Runtime/Match/GameTime.h"
#include "Runtime/Match/MatchManager.h"
#include "Runtime/Match/Sim.h"
#include "Runtime/Presentation/CarCamera.h"
#include "Runtime/Screens/ConfirmPopup.h"
#include "Runtime/Screens/ResultsScreen.h"
#include "Runtime/Screens/SettingsMenu.h"
#include "Runtime/Screens/UiKit.h"

namespace {
Handle<PauseMenu> instance;

// An object marked for destruction can still be reached through its handle, so both the component
// and its game object are checked.
bool Live(const Component* c) {
    return c && !c->IsDestroying() && !c->gameObject().IsDestroying();
}

} // namespace

void PauseMenu::Ensure() {
    if (Instance()) return;
    MatchManager* m = SceneManager::FindObjectOfType<MatchManager>();
    if (!m) return;
    // Created in the match's own scene, so the menu is unloaded together with the match it serves.
    GameObject::Create("PAUSE_MENU", m->gameObject().GetScene())->AddComponent<PauseMenu>();
}

PauseMenu* PauseMenu::Instance() {
    PauseMenu* p = instance.Get();
    return Live(p) ? p : nullptr;
}

// ---------------------------------------------------------------------------------------------------
// Building

void PauseMenu::Awake() {
    instance = this;
    match = SceneManager::FindObjectOfType<MatchManager>();
    Build();
}

void PauseMenu::Build() {
    canvas = UiKit::MakeCanvas("PAUSE_CANVAS", CanvasOrder, &transform());
    Transform& safe = UiKit::SafeArea(canvas->transform())->transform();

    pauseButton = UiKit::Button("round", std::nullopt, safe, UiKit::TopLeft, PauseBtnPos, PauseBtnSize,
                                [this] { Toggle(); });
    pauseButton->gameObject().SetName("BTN PAUSE");
    // Without the icon art the button's own picture is set again, this time with "II" as its
    // placeholder text.
    if (UiSkin::Get("icon_pause_white"))
        UiKit::Picture("icon_pause_white", pauseButton->transform(), UiKit::Center, {}, {44.0f, 44.0f}, false,
                       std::nullopt);
    else if (auto* img = pauseButton->gameObject().GetComponent<UiImage>())
        UiKit::SetSprite(*img, "button_round_normal", false, "II");

    viewButton = UiKit::Button("round", std::nullopt, safe, UiKit::TopLeft, ViewBtnPos, PauseBtnSize,
                               [this] { SwitchView(); });
    viewButton->gameObject().SetName("BTN VIEW");
    viewIcon = UiKit::Picture("icon_camera_white", viewButton->transform(), UiKit::Center, {}, {46.0f, 46.0f},
                              false, "CAM");
    ShowView();

    // The veil reaches the screen's edges, beyond the safe area.
    RectTransform* root = UiKit::Fill(UiKit::Rect("MENU", canvas->transform(), UiKit::Center, {}, {}));
    menu = &root->gameObject();
    UiKit::Veil(root->transform(), VeilAlpha);
    Transform& centre = UiKit::Rect("CENTRE", root->transform(), UiKit::Center, {}, {})->transform();
    UiKit::Picture("panel_popup", centre, UiKit::Center, PanelPos, PanelSize, true, " ");
    UiKit::Picture("label_paused", centre, UiKit::Center, TitlePos, TitleSize, false, std::nullopt);
    resumeButton = UiKit::Button("primary", "label_resume", centre, UiKit::Center, {0.0f, BtnY[0]}, BtnSize,
                                 [this] { Close(); });
    restartButton = UiKit::Button("secondary", "label_restart", centre, UiKit::Center, {0.0f, BtnY[1]},
                                  BtnSize, [this] { Restart(); });
    settingsButton = UiKit::Button("secondary", "label_settings", centre, UiKit::Center, {0.0f, BtnY[2]},
                                   BtnSize, [this] { OpenSettings(); });
    quitButton = UiKit::Button("danger_no", "label_quit_to_lobby", centre, UiKit::Center, {0.0f, BtnY[3]},
                               BtnSize, [this] { Quit(); });
    menu->SetActive(false);
    // Drawn above the view button.
    pauseButton->transform().SetAsLastSibling();
}

// ---------------------------------------------------------------------------------------------------
// Lifetime: the application pause is heard only while enabled; a menu that goes while open lets go
// of its hold.

void PauseMenu::OnEnable() {
    // Dropping the old subscription first keeps a repeated enable from leaving two callbacks
    // behind.
    Application::Paused.Unsubscribe(pauseSub);
    pauseSub = Application::Paused.Subscribe([this](bool paused) { OnApplicationPause(paused); });
}

void PauseMenu::OnDisable() {
    Application::Paused.Unsubscribe(pauseSub);
    pauseSub = 0;
}

PauseMenu::~PauseMenu() {
    // The callback captures this, so it must be gone before the object's memory is.
    Application::Paused.Unsubscribe(pauseSub);
}

void PauseMenu::OnDestroy() {
    // The hold is registered under a name outside this object and would outlast it, leaving the
    // game frozen with no menu to release it.
    if (isOpen) GameTime::Hold(HoldName, false);
    isOpen = false;
}

void PauseMenu::OnApplicationPause(bool paused) {
    // Only the move into the background counts; coming back does not close the menu. After the
    // match has ended there is nothing left to pause.
    if (!paused || !match || match->CurrentPhase() == MatchManager::Phase::Ended) return;
    Open();
}

// ---------------------------------------------------------------------------------------------------
// Commands

void PauseMenu::Toggle() {
    if (isOpen)
        Close();
    else
        Open();
}

void PauseMenu::Open() {
    if (isOpen) return;
    if (ResultsScreen* results = ResultsScreen::Instance(); results && results->IsOpen()) return;
    if (Covered && Covered()) return;
    isOpen = true;
    if (menu) menu->SetActive(true);
    // Decided anew at each opening: an online player gets no RESTART button.
    if (restartButton) restartButton->gameObject().SetActive(!MatchManager::Online());
    if (!Sim::External) GameTime::Hold(HoldName, true);
}

void PauseMenu::Close() {
    // Toggle flips the overlay, so without the IsOpen check this call would open it instead.
    if (SettingsMenu::IsOpen()) SettingsMenu::Toggle();
    isOpen = false;
    if (menu) menu->SetActive(false);
    GameTime::Hold(HoldName, false);
}

void PauseMenu::Restart() {
    // Closing first releases the time hold, so the restarted match does not begin frozen.
    Close();
    if (match) match->Restart();
}

void PauseMenu::OpenSettings() {
    if (!SettingsMenu::IsOpen()) SettingsMenu::Toggle();
}

void PauseMenu::Quit() {
    // The question may be answered after this menu is gone. The handle then yields null, Close is
    // skipped, and the trip to the lobby still goes ahead.
    const Handle<PauseMenu> self(this);
    ConfirmPopup::Ask(ConfirmPopup::QuitMatch, [self] {
        if (PauseMenu* m = self.Get()) m->Close();
        // A queued load: the scene goes at the end of the frame, after this click is done.
        GameFlow::QuitToLobby();
    });
}

void PauseMenu::SwitchView() {
    CarCamera::ToggleView();
    ShowView();
}

void PauseMenu::ShowView() {
    // The neon icon marks the close camera, the white one the other distance.
    if (UiImage* icon = viewIcon.Get())
        UiKit::SetSprite(*icon, GameSettings::D().closeCam ? "icon_camera_neon" : "icon_camera_white", false,
                         "CAM");
}

void PauseMenu::SetButtonVisible(bool on) {
    if (pauseButton) pauseButton->gameObject().SetActive(on);
    if (viewButton) viewButton->gameObject().SetActive(on);
}

bool PauseMenu::ButtonVisible() const {
    // Reads the button's own active flag, which does not take its parents into account.
    return pauseButton && pauseButton->gameObject().ActiveSelf();
}

// ---------------------------------------------------------------------------------------------------
// Per frame

void PauseMenu::Update() {
    // Must run every frame, before the other conditions, because it also records the Start state.
    // If it were skipped while an overlay is open, a Start button held since then would look like
    // a new press afterwards.
    const bool toggle = TogglePressed();
    // The question on top takes its own Escape; a pad's Start must not slip the menu from under it.
    // The Escape that closed the settings overlay this frame was the overlay's.
    if (toggle && !SettingsMenu::IsOpen() && SettingsMenu::ClosedFrame() != Time::frameCount &&
        !ConfirmPopup::IsOpen())
        Toggle();
    if (Input::KeyPressed(Key::V)) SwitchView();
}

bool PauseMenu::TogglePressed() {
    const bool start = StartDown();
    // Only the change from up to down counts: up, down, down over three frames gives false, true,
    // false.
    const bool startPressed = start && !startWasDown;
    startWasDown = start;
    return Input::KeyPressed(Key::Escape) || startPressed;
}

bool PauseMenu::StartDown() {
    // All pads count as one button, so a second pad's Start gives no new press while the first is
    // still held.
    for (const Gamepad& g : Input::Devices().gamepads)
        if (g.IsDown(GamepadControl::Start)) return true;
    return false;
}
