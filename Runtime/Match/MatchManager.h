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

/// The arena's rules: sets the physics globals, builds the teams, and runs the match as a phase
/// machine stepped once per simulation step (countdown, clock, goal pause, overtime, end), plus free
/// play and the online room view. Every moment is announced as a banner line, a log line and an event.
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

    // Seams into higher layers. The game sets those whose code exists at start-up (GameStartup); each
    // does nothing while unset.
    /// Copies a car's object under the same parent with a new name, for 2v2 (the arena's content knows
    /// how). Unset: no copies, the match stays 1v1.
    static inline std::function<CarController*(CarController& source, const std::string& name)> CloneCar;
    /// Applies a car look by id (car, id) and a ball look by id, at creation. Unset: the looks stay.
    static inline std::function<void(CarController&, const std::string&)> ApplyCarLook;
    static inline std::function<void(BallController&, const std::string&)> ApplyBallLook;
    /// Run at start to make sure the HUD, touch overlay, pause menu, results and room screens exist.
    /// The game has none of those screens yet, so the list is empty and the match starts without them.
    static inline std::vector<std::function<void()>> EnsureAtStart;
    /// The lobby loading this arena as its backdrop (asked at creation), and the stripping of the scene
    /// then. The game has no lobby backdrop yet: nothing sets them, so every arena runs its match.
    static inline std::function<bool()> BackdropLoading;
    static inline std::function<void(Scene&)> StripBackdrop;
    /// The online session: whether one runs, the team of this device's car, the room request after an
    /// end. The game has no online play yet: nothing sets them, so every match plays offline.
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
    /// An online guest: goals and the end come from the host.
    static bool Unconfirmed();
    /// The car id for match car index, given the player's car.
    static std::string LoadoutCar(int index, const std::string& player);
    /// Looks along the horizontal part of dir with world up; identity when that part is nearly zero.
    static Quaternion Face(Vector3 dir);
    Phase CurrentPhase() const { return phase; }
    int BlueScore() const { return blueScore; }
    int OrangeScore() const { return orangeScore; }
    float TimeLeft() const { return timeLeft; }
    bool Overtime() const { return overtime; }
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

    /// The world local play steps, built once the arena stands; nullptr for a stripped backdrop.
    const SimWorld* LocalWorld() const { return world.get(); }

    void Awake() override;
    void Start() override;
    /// Local play's one fixed-step driver: the whole world in world order, as online play and replays
    /// step it.
    void FixedUpdate() override;
    void Update() override;

    // Scene values
    Handle<BallController> ball;
    /// 0 the player's Blue car, 1 the Orange car, 2 "Car_Blue2", 3 "Car_Orange2"
    std::vector<Handle<CarController>> cars;
    /// kickoff poses of cars 0 and 1 at spot 0
    std::array<Vector3, 2> kickoffPos{};
    std::array<Quaternion, 2> kickoffRot{};
    // Rules
    /// match length (s)
    float matchSeconds = 180.0f;
    float countdownSeconds = 3.0f;
    float goalPauseSeconds = 3.0f;
    /// wait after the end before an offline match without a human restarts (s)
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
