#pragma once
#include "Engine/Core/Component.h"
#include "Engine/Core/Handle.h"
#include "Engine/Core/Vector2.h"

#include <array>
#include <functional>

class Button;
class Canvas;
class GameObject;
class MatchManager;
class UiImage;

/// The in-match pause menu on object "PAUSE_MENU", canvas "PAUSE_CANVAS" (30): the round pause and
/// camera-view buttons at the top left, and a veiled panel of four buttons (RESUME, RESTART, SETTINGS,
/// QUIT TO LOBBY). Open holds game time under "pause" unless the world is stepped from outside (online),
/// where the match runs on behind it. Escape and a pad's Start toggle it, V switches the camera view, and the
/// application going to the background opens it.
class PauseMenu : public Component {
public:
    static constexpr int CanvasOrder = 30;
    static constexpr const char* HoldName = "pause";
    // Canvas units: the round buttons from the top-left of the safe area, the panel from the centre.
    static constexpr Vector2 PauseBtnPos{88.0f, -80.0f};
    static constexpr Vector2 ViewBtnPos{180.0f, -80.0f};
    static constexpr Vector2 PauseBtnSize{72.0f, 72.0f};
    static constexpr Vector2 PanelPos{0.0f, -18.0f};
    static constexpr Vector2 PanelSize{692.0f, 716.0f};
    static constexpr Vector2 TitlePos{0.0f, 296.0f};
    static constexpr Vector2 TitleSize{200.0f, 65.0f};
    static constexpr Vector2 BtnSize{424.0f, 96.0f};
    /// y of RESUME, RESTART, SETTINGS and QUIT TO LOBBY
    static constexpr std::array<float, 4> BtnY{176.0f, 20.0f, -132.0f, -284.0f};
    static constexpr float VeilAlpha = 0.55f;

    /// True while a screen above the match keeps the menu shut (the online room, whose own button
    /// leaves); unset, nothing does. Set at start-up.
    static inline std::function<bool()> Covered;

    /// Makes "PAUSE_MENU" in the match's scene when no live menu exists and a match does.
    static void Ensure();
    /// The live menu, or nullptr.
    static PauseMenu* Instance();

    void Toggle();
    /// Refused while the results screen is open or a screen covers the match.
    void Open();
    /// Closes the settings overlay first; always lets go of the "pause" hold.
    void Close();
    /// RESTART: closes, then restarts the match.
    void Restart();
    /// SETTINGS: the overlay opens over the menu, which stays open beneath it.
    void OpenSettings();
    /// QUIT TO LOBBY: asks first; YES closes the menu and leaves for the lobby.
    void Quit();
    /// Flips and saves the camera distance (CAM button, V key).
    void SwitchView();
    /// Shows or hides the round buttons (the results and room screens cover the match).
    void SetButtonVisible(bool on);
    /// The view icon for the current camera setting.
    void ShowView();

    // Probes
    bool IsOpen() const { return isOpen; }
    bool ButtonVisible() const;
    ::Button* PauseButton() const { return pauseButton.Get(); }
    ::Button* ViewButton() const { return viewButton.Get(); }
    ::Button* ResumeButton() const { return resumeButton.Get(); }
    ::Button* RestartButton() const { return restartButton.Get(); }
    ::Button* SettingsButton() const { return settingsButton.Get(); }
    ::Button* QuitButton() const { return quitButton.Get(); }
    UiImage* ViewIcon() const { return viewIcon.Get(); }

    ~PauseMenu() override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnDestroy() override;

private:
    void Build();
    void OnApplicationPause(bool paused);
    /// Escape or a pad's Start went down this frame.
    bool TogglePressed();
    static bool StartDown();

    Handle<::Button> resumeButton, restartButton, settingsButton, quitButton;
    Handle<Canvas> canvas;
    Handle<::Button> pauseButton, viewButton;
    Handle<UiImage> viewIcon;
    Handle<GameObject> menu;
    Handle<MatchManager> match;
    bool isOpen = false;
    bool startWasDown = false;
    int pauseSub = 0;
};
