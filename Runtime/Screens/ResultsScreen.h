#pragma once
#include "Engine/Core/Component.h"
#include "Engine/Core/Handle.h"
#include "Engine/Core/Vector2.h"

#include <functional>
#include <string>

class Button;
class Canvas;
class DigitText;
class GameObject;
class MatchManager;
class UiImage;

/// The end-of-match screen on object "RESULTS_SCREEN", canvas "RESULTS_CANVAS" (25): the victory or
/// defeat banner, the final score with a name label under each side, REMATCH and LOBBY, or for an
/// online guest LOBBY alone with a note that the host decides. It opens a short while of unscaled,
/// unpaused time after the end of a match that a person plays in; while open, the scoreboard, the
/// round buttons and the touch controls are put away.
class ResultsScreen : public Component {
public:
    static constexpr int CanvasOrder = 25;
    /// between the match end and the screen (s)
    static constexpr float Delay = 1.5f;
    static constexpr float VeilAlpha = 0.6f;
    // Canvas units, from the centre.
    static constexpr Vector2 BannerPos{0.0f, 336.0f};
    static constexpr Vector2 BannerSize{1104.0f, 270.0f};
    static constexpr Vector2 FinalPos{0.0f, 100.0f};
    static constexpr Vector2 FinalSize{183.0f, 44.0f};
    static constexpr Vector2 BlueBox{-201.0f, -18.0f};
    static constexpr Vector2 OrangeBox{202.0f, -18.0f};
    static constexpr Vector2 BoxSize{280.0f, 168.0f};
    static constexpr Vector2 NameSize{240.0f, 28.0f};
    static constexpr float NameY = -120.0f;
    static constexpr float DigitH = 76.0f;
    static constexpr Vector2 DashPos{0.0f, -18.0f};
    static constexpr float DashH = 40.0f;
    /// the score digits sit this much above their box's centre
    static constexpr float DigitLift = 6.0f;
    static constexpr Vector2 LobbyPos{-238.0f, -350.0f};
    static constexpr Vector2 RematchPos{220.0f, -350.0f};
    static constexpr Vector2 BtnSize{364.0f, 88.0f};
    static constexpr Vector2 WaitPos{0.0f, -250.0f};
    static constexpr Vector2 WaitSize{560.0f, 44.0f};

    // A hook into online play, set at start-up.
    /// Online REMATCH: everyone back to the room. Unset (no net simulation), REMATCH only hides.
    static inline std::function<void()> BackToRoom;

    /// Makes "RESULTS_SCREEN" in the match's scene when no live screen exists and a match does.
    static void Ensure();
    /// The live screen, or nullptr.
    static ResultsScreen* Instance();

    void Show();
    void Hide();
    /// REMATCH: online back to the room, offline a new match.
    void Rematch();
    /// LOBBY: leaves for the lobby scene.
    void Lobby();

    // Probes
    bool IsOpen() const { return isOpen; }
    bool Pending() const { return pending > 0.0f; }
    /// countdown to opening, -1 when idle (s)
    float PendingSeconds() const { return pending; }
    const std::string& PlayerLabel() const { return playerLabel; }
    const std::string& BotLabel() const { return botLabel; }
    const std::string& BannerShown() const { return bannerShown; }
    const std::string& BlueShown() const;
    const std::string& OrangeShown() const;
    ::Button* RematchButton() const { return rematchButton.Get(); }
    ::Button* LobbyButton() const { return lobbyButton.Get(); }
    bool WaitingNoteShown() const;

    ~ResultsScreen() override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void Build();
    void OnEnd(const std::string& winner);
    void ShowNames(const std::string& localTeam);
    void ShowButtons();
    /// The screens that the results cover, shown (on) or hidden.
    static void ShowCovered(bool on);
    void Unsubscribe();

    bool isOpen = false;
    std::string playerLabel, botLabel, bannerShown;
    Handle<::Button> rematchButton, lobbyButton;
    Handle<MatchManager> match;
    Handle<Canvas> canvas;
    Handle<GameObject> root;
    Handle<UiImage> banner, playerName, botName, waitHost;
    Handle<DigitText> blue, orange;
    float pending = -1.0f;
    int endSub = 0, newMatchSub = 0;
};
