#pragma once
#include "Engine/Core/Component.h"
#include "Engine/Core/Handle.h"
#include "Engine/Core/Vector2.h"
#include "Engine/Core/Vector3.h"

#include <string>
#include <vector>

class Button;
class Camera;
class Canvas;
class CarCamera;
class DigitText;
class GameObject;
class NetSim;
class Transform;
class UiImage;

/// The online overlay of the arena on "ROOM_SCREEN", canvas "ROOM_CANVAS" (27), open while the session
/// waits outside a match: a quick host's search with its countdown, a guest connecting, or the room with
/// both teams' seat cards, the room code, a status line, START or READY / CANCEL, and LOBBY. It watches
/// the session once per frame and opens and closes by itself; every room action goes to the session.
/// While open, the match's own overlays (scoreboard, round pause buttons, touch controls) stay out of
/// sight and the arena camera circles the pitch.
class RoomScreen : public Component {
public:
    static constexpr int CanvasOrder = 27;
    static constexpr float VeilAlpha = 0.28f;
    /// the room face is read from the session at most this often (s, unscaled)
    static constexpr float RefreshEvery = 0.1f;
    /// orbit speed (degrees per unscaled second)
    static constexpr float OrbitSpeed = 6.0f;
    /// orbit radii along x and z and the camera's height (m)
    static constexpr float OrbitX = 25.0f;
    static constexpr float OrbitZ = 34.0f;
    static constexpr float OrbitHeight = 10.5f;
    /// height of the point the orbit looks at (m)
    static constexpr float LookHeight = 1.2f;
    /// share of the settings' field of view the orbit uses
    static constexpr float OrbitFovShare = 0.8f;
    // Seat card places (canvas units, from the centre).
    static constexpr float BlueX = -440.0f;
    static constexpr float OrangeX = 440.0f;
    static constexpr float CardYOne = -20.0f;
    static constexpr float CardYFirst = 55.0f;
    static constexpr float CardYSecond = -125.0f;
    static constexpr Vector2 CardSize{720.0f, 160.0f};

    /// Makes "ROOM_SCREEN" in the match's scene when no live room screen exists and a match does.
    static void Ensure();
    /// The live room screen, or nullptr.
    static RoomScreen* Instance();
    /// A live room screen is open (the pause menu stays shut beneath it).
    static bool OpenNow();

    /// A seat card's click: the session's seat tap, then a refresh on the next frame.
    void Tap(int slot);
    /// START for the host, READY / CANCEL for a guest (also the Enter key); only in the room.
    void Action();
    /// LOBBY, CANCEL and the header's back button: the session ends and the lobby loads.
    void Leave();

    void SetOpen(bool on);
    void Refresh(NetSim& n);
    void BuildSeats(NetSim& n);
    void SetStatus(const std::string& st);
    void SetAction(const std::string& word, bool on, bool primary);
    void HideGameUi();

    /// Where the orbit puts the camera at an angle (degrees), and the way it looks from there.
    static Vector3 OrbitPosition(float degrees);
    static Vector3 OrbitForward(float degrees);
    /// The search countdown for the seconds left: whole seconds rounded up, as minutes:seconds.
    static std::string SearchClock(float secondsLeft);
    /// The placeholder words of a status key.
    static std::string StatusWords(const std::string& st);

    // Probes
    bool IsOpen() const { return isOpen; }
    ::Button* ActionButton() const { return actionButton.Get(); }
    ::Button* LeaveButton() const { return leaveButton.Get(); }
    const std::vector<Handle<UiImage>>& Seats() const { return seats; }
    /// Sprite keys last put on the title, status, search status and the two button labels.
    const std::string& TitleShown() const { return lastState; }
    const std::string& StatusShown() const { return statusKey; }
    const std::string& SearchStatusShown() const { return searchKey; }
    const std::string& LeaveLabel() const { return leaveKey; }
    const std::string& ActionLabel() const { return actionKey; }
    /// The action button's own picture key ("button_primary_disabled", ...).
    const std::string& ActionLook() const { return actionLook; }
    /// Per seat: the name key, the tag key ("" when hidden), the car picture key, the ready mark shown.
    const std::string& SeatName(int i) const;
    const std::string& SeatTag(int i) const;
    const std::string& SeatCar(int i) const;
    bool SeatReadyShown(int i) const;
    /// Shown groups and texts.
    bool TeamsShown() const;
    bool SearchShown() const;
    bool CodeShown() const;
    bool StatusLineShown() const;
    bool TimerShown() const;
    std::string TimerText() const;
    std::string CodeText() const;
    int BuiltFor() const { return builtFor; }
    float Orbit() const { return orbit; }

    void Awake() override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;
    /// After the chase camera would have run.
    int LateUpdateOrder() const override { return 3000; }
    void OnDestroy() override;

private:
    /// One seat card's pictures, and what they show.
    struct Card {
        Handle<UiImage> car, name, tag, ready;
        std::string carKey, nameKey, tagKey;
    };

    void Build();
    void BuildCentre(Transform& safe);
    /// The faces of a frame: which groups show, the search panel's words and the countdown.
    void ShowFace(NetSim* n, bool searching, bool joining);
    void SetTitle(const std::string& key);
    void SetLeaveWord(const std::string& key);
    void SetSearchStatus(const std::string& key);
    void RefreshSeat(NetSim& n, int i);
    void SetTag(Card& c, const std::string& key);
    void MakeTeamPanel(bool blue);
    void OrbitCamera();
    /// The overlays the room covers: shown again on close.
    static void ShowGameUi();

    Handle<Canvas> canvas;
    Handle<GameObject> root, teams, codeBox, searchBox;
    Handle<::Button> actionButton, leaveButton;
    Handle<UiImage> title, status, actionWord, leaveWord, searchStatus;
    Handle<DigitText> code, timer;
    std::vector<Handle<UiImage>> seats;
    std::vector<Card> cards;
    std::vector<int> seatSlot;
    Handle<CarCamera> follow;
    Handle<Camera> cam;
    bool isOpen = false;
    /// unscaled time of the next room refresh (s)
    float nextRefresh = 0.0f;
    /// how many seats the current cards stand for; -1 when a build is due
    int builtFor = -1;
    /// title sprite last set
    std::string lastState;
    std::string statusKey, searchKey, leaveKey, actionKey, actionLook;
    /// degrees
    float orbit = 0.0f;
};
