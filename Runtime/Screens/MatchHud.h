#pragma once
#include "Engine/Core/Component.h"
#include "Engine/Core/Handle.h"
#include "Engine/Core/Vector2.h"
#include "Engine/Core/Vector3.h"
#include "Engine/Render/Color.h"

#include <climits>
#include <string>

class Canvas;
class CanvasGroup;
class DigitText;
class GameObject;
class MatchManager;
class RectTransform;
class Transform;
class UiImage;

/// The in-match heads-up display on object "MATCH_HUD": the scoreboard (blue score, clock, orange score
/// in digit sprites) on "HUD_STATIC" (20) and "HUD_LIVE" (21), and two banner slots where kickoff
/// numbers, goals, overtime and the final result pop up. It takes no pointer. Banners run on unscaled time
/// and stand still while a pause hold is on.
class MatchHud : public Component {
public:
    static constexpr int StaticOrder = 20;
    static constexpr int LiveOrder = 21;
    // Canvas units, from the top-centre of the safe area.
    static constexpr Vector2 BluePos{-232.0f, -80.0f};
    static constexpr Vector2 ClockPos{0.0f, -80.0f};
    static constexpr Vector2 OrangePos{228.0f, -80.0f};
    static constexpr Vector2 ScoreBox{200.0f, 120.0f};
    static constexpr Vector2 ClockBoxSize{290.0f, 120.0f};
    static constexpr float ScoreDigitH = 58.0f;
    static constexpr float ClockDigitH = 50.0f;
    /// digits sit this much above their box's centre
    static constexpr float DigitLift = 4.0f;
    // Banner sizes and slot places (canvas units, from the centre).
    static constexpr Vector2 CountSize{416.0f, 448.0f};
    static constexpr Vector2 GoSize{720.0f, 448.0f};
    static constexpr Vector2 WideSize{1290.0f, 315.0f};
    static constexpr float OvertimeScale = 0.7f;
    static constexpr Vector2 MainSlotPos{0.0f, 90.0f};
    static constexpr Vector2 TopSlotPos{0.0f, 330.0f};
    // How long each banner shows (s).
    static constexpr float CountSeconds = 0.95f;
    static constexpr float GoSeconds = 0.9f;
    static constexpr float GoalSeconds = 2.6f;
    static constexpr float OvertimeSeconds = 3.2f;
    /// the end banner: until the phase leaves Ended
    static constexpr float EndSeconds = 1000.0f;
    static constexpr float FadeOut = 0.25f;

    /// One banner position.
    struct Slot {
        Handle<RectTransform> r;
        Handle<UiImage> img;
        Handle<CanvasGroup> g;
        /// seconds shown so far (s)
        float t = 0.0f;
        /// seconds to show (s)
        float length = 0.0f;
        /// sprite of the banner shown; "" when none
        std::string name;
    };

    /// Makes "MATCH_HUD" in the match's scene when no live HUD exists and a match does.
    static void Ensure();
    /// The live HUD, or nullptr.
    static MatchHud* Instance();

    /// Switches both canvases off (on) or back on. Banners that arrive meanwhile stay unseen.
    void SetHidden(bool on);
    /// Empties both slots.
    void HideBanner();

    // Probes
    const std::string& Banner() const { return main.name; }
    const std::string& TopBanner() const { return top.name; }
    const std::string& ClockShown() const;
    const std::string& BlueShown() const;
    const std::string& OrangeShown() const;
    bool ScoreboardVisible() const;
    bool OvertimeBox() const { return overtimeBox; }
    bool Hidden() const { return hidden; }
    const Slot& MainSlot() const { return main; }
    const Slot& TopSlot() const { return top; }

    ~MatchHud() override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void Build();
    void TeamLine(Vector2 at, Color c);
    static Slot MakeSlot(const std::string& name, Transform& parent, Vector2 pos);
    void Show(const std::string& sprite, Vector2 size, float length, Slot& slot);
    static void Hide(Slot& slot);
    static void Tick(Slot& slot);
    void ShowScoreboard();
    void RefreshDigits();

    void OnCountdown(int n);
    void OnGoal(const std::string& team, Vector3 at);
    void OnOvertime();
    void OnEnd(const std::string& winner);
    void OnNewMatch();
    void Unsubscribe();

    Handle<MatchManager> match;
    Handle<Canvas> staticCanvas, liveCanvas;
    Handle<GameObject> boardStatic, boardLive;
    Handle<UiImage> clockBox;
    Handle<DigitText> blueDigits, orangeDigits, clockDigits;
    Slot main, top;
    int shownBlue = -1, shownOrange = -1;
    int shownClock = INT_MIN;
    bool overtimeBox = false;
    bool hidden = false;
    int countdownSub = 0, goalSub = 0, overtimeSub = 0, endSub = 0, newMatchSub = 0;
};
