#pragma once
#include "Engine/Core/Component.h"
#include "Engine/Core/Event.h"
#include "Engine/Core/Handle.h"
#include "Engine/Core/Quaternion.h"
#include "Engine/Core/Vector3.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class BallController;
class Scene;
class CarController;
class SimWorld;

/// Rules of one arena. On creation it configures physics and forms the teams; then each fixed step it
/// advances the current Phase (countdown, clock, goal pause, overtime, end), or runs free play, or
/// the online room view. Each announcement goes to the banner, the log and the Announce event.
class MatchManager : public Component {
public:
    enum class Phase { FreePlay = 0, Countdown = 1, Playing = 2, GoalScored = 3, Ended = 4 };

    struct State {
        Phase phase = Phase::FreePlay;
        float timeLeft = 0.0f;
        float overtimeTime = 0.0f;
        float phaseTimer = 0.0f;
        bool overtime = false;
        bool freePlay = false;
        bool waitingForFloor = false;
        int blue = 0;
        int orange = 0;
        int kickoffIndex = -1;
        int lastCount = 0;
        int lastSecond = 0;
        std::string winner;
    };

    /// The end phase's length while online (s).
    static constexpr float OnlineRestartSeconds = 15.0f;

    // Hooks into higher layers, set at start-up (GameStartup); an unset hook is skipped and an unset
    // query counts as false.
    /// Duplicates a car's object beside it under a new name, for 2v2; the arena content's copy.
    static inline std::function<CarController*(CarController& source, const std::string& name)> CloneCar;
    /// Dress a car or the ball in the look with the given catalogue id.
    static inline std::function<void(CarController&, const std::string&)> ApplyCarLook;
    static inline std::function<void(BallController&, const std::string&)> ApplyBallLook;
    /// Run in Start, each creating a match overlay or screen if it is missing (touch controls, HUD,
    /// pause, results, the online room).
    static inline std::vector<std::function<void()>> EnsureAtStart;
    /// True when this arena loads only as a menu backdrop: StripBackdrop then clears the scene and
    /// the rules stay idle. Set by the lobby's backdrop.
    static inline std::function<bool()> BackdropLoading;
    static inline std::function<void(Scene&)> StripBackdrop;
    /// Online play: is a session running, which team this device drives, and asking for the room
    /// once an online match is over; the game sets them at start-up.
    static inline std::function<bool()> OnlineActive;
    static inline std::function<std::string()> OnlineLocalTeam;
    static inline std::function<void()> RequestRoom;
    /// Whether a key ('r', 'h') was pressed for this frame, asked once per rendered frame. Unset: the
    /// debug keys do nothing.
    static inline std::function<bool(char)> KeyPressed;
    /// Matches created from now on start with the debug overlay on (launch option "-debughud").
    static inline bool ShowHudAtStart = false;

    // Queries
    int TeamSize() const;
    bool Solo() const { return solo; }
    bool InFreePlay() const { return freePlay; }
    bool HasPlayer() const;
    std::string LocalTeam() const;
    std::string ClockText() const;
    static std::string Clock(int seconds);
    static bool Online();
    /// True on a guest device, which waits for the host to confirm goals and the end.
    static bool Unconfirmed();
    /// The car id for match car index, given the player's car.
    static std::string LoadoutCar(int index, const std::string& player);
    /// Rotation facing dir flattened onto the ground, roof up; identity if dir is almost vertical.
    static Quaternion Face(Vector3 dir);
    Phase CurrentPhase() const { return phase; }
    int BlueScore() const { return blueScore; }
    int OrangeScore() const { return orangeScore; }
    float TimeLeft() const { return timeLeft; }
    bool Overtime() const { return overtime; }
    /// seconds played in overtime (s)
    float OvertimeTime() const { return overtimeTime; }
    const std::string& Winner() const { return winner; }
    const std::string& Banner() const { return banner; }
    int KickoffIndex() const { return kickoffIndex; }
    /// The debug overlay's text: the score line, one line per car, the ball line.
    std::vector<std::string> OverlayLines() const;
    /// Existing cars in match order.
    std::vector<CarController*> Cars() const;

    // Commands
    void NewMatch();
    void Restart();
    void KickoffAt(int spot);
    void Kickoff() { KickoffAt(0); }
    void StartFreePlayMode();
    void FreePlay();
    void SetSolo(bool on);
    void ShowRoom();
    void TellOvertime();
    void TellEnd();
    /// A goal into the goal of scoredOnTeam; counts only in free play and while playing.
    void Goal(const std::string& scoredOnTeam);
    void ApplyLoadout();
    void SetFrozen(bool on);
    void Step(float dt);
    State Save() const;
    void Load(const State& s);
    void MakeTeams(int size);

    /// Raised with every announcement line (outside replays).
    Event<const std::string&> Announce;

    MatchManager();
    ~MatchManager() override;

    void Awake() override;
    void Start() override;
    /// Local play's one fixed-step driver: the whole world in world order, as online play and replays
    /// step it.
    void FixedUpdate() override;
    void Update() override;

    // Set by the arena content when it builds the scene
    Handle<BallController> ball;
    /// match order: player (Blue), Orange, then in 2v2 the clones "Car_Blue2" and "Car_Orange2"
    std::vector<Handle<CarController>> cars;
    /// where cars 0 and 1 stand for the straight kickoff (spot 0)
    std::array<Vector3, 2> kickoffPos{};
    std::array<Quaternion, 2> kickoffRot{};
    // Match timing and kickoff spots
    /// match length (s)
    float matchSeconds = 180.0f;
    float countdownSeconds = 3.0f;
    float goalPauseSeconds = 3.0f;
    /// pause after an offline all-bot match ends before the next one begins (s)
    float restartSeconds = 8.0f;
    /// one angle (degrees) per kickoff spot
    std::vector<float> kickoffAngles = {0.0f, 35.0f, -35.0f};
    bool showHud = false;

private:
    void Say(const std::string& line);
    void StartKickoff();
    void PlaceForKickoff(float angle);
    void AfterGoal();
    void StartOvertime();
    void End();
    void StepCountdown(float dt);
    void StepPlaying(float dt);
    void ReadDebugKeys();
    /// The overlay's lines as this frame's debug text.
    void QueueOverlay() const;
    /// Spot index inside the angle table (0 when the table is empty).
    int SpotIndex(int spot) const;
    float SpotAngle(int spot) const;

    Phase phase = Phase::FreePlay;
    int blueScore = 0;
    int orangeScore = 0;
    float timeLeft = 0.0f;
    bool overtime = false;
    float overtimeTime = 0.0f;
    std::string winner;
    int kickoffIndex = -1;
    bool freePlay = false;
    float phaseTimer = 0.0f;
    int lastCount = 0;
    int lastSecond = 0;
    bool waitingForFloor = false;
    std::string banner;
    bool solo = false;
    bool stripped = false;
    std::unique_ptr<SimWorld> world;
};
