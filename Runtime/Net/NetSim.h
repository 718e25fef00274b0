#pragma once
#include "Engine/Core/Component.h"
#include "Engine/Core/Event.h"
#include "Engine/Core/Handle.h"
#include "Runtime/Match/CarInput.h"
#include "Runtime/Match/MatchManager.h"
#include "Runtime/Match/SimWorld.h"
#include "Runtime/Net/NetMessages.h"
#include "Runtime/Net/NetPad.h"
#include "Runtime/Net/NetResync.h"
#include "Runtime/Net/NetWriter.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class BotCarInput;
class CarController;
class NetSmooth;

/// The online session on the persistent object "NET_SIM": whether this device plays online and as
/// what, the room and its seats, and the netcode world over the arena's match objects. The host steps
/// that world with authority at 120 ticks a second from every seat's input and sends its state to the
/// guests; a guest predicts ahead of those states. Reaches the network only through NetLink and the
/// match only through MatchManager and SimWorld. Main thread only.
class NetSim : public Component {
public:
    enum class Role : int { Off = 0, Host = 1, Guest = 2 };
    /// who holds a seat, as the room shows it
    enum class SeatKind : int { Me = 0, Player = 1, Bot = 2 };

    static constexpr int Ring = 256;
    static constexpr int Mask = 255;
    /// ticks early a guest's inputs should arrive
    static constexpr int LeadTarget = NetResync::LeadTarget;
    /// prediction tolerances: m, degrees, m/s, pad axis steps
    static constexpr float PosTol = 0.02f;
    static constexpr float RotTol = 1.0f;
    static constexpr float VelTol = 0.05f;
    static constexpr int PadTol = 8;
    /// most ticks a guest runs ahead of the host's state
    static constexpr int MaxAhead = NetResync::MaxAhead;
    /// a frame gap longer than this is a hitch (s)
    static constexpr float HitchSeconds = NetResync::HitchSeconds;
    /// The largest tick a guest takes from a host state (about 100 days of play): beyond it a jump
    /// ahead could overflow, so such a state is dropped.
    static constexpr int MaxTick = 1 << 30;
    /// fade times of the drawn corrections of cars and the ball (s)
    static constexpr float CarFade = 0.1f;
    static constexpr float BallFade = 0.06f;
    /// how long a quick room waits alone, and how often it looks for another to merge into (s)
    static constexpr float QuickSearchSeconds = 60.0f;
    static constexpr float QuickMergeEvery = 5.0f;
    /// a guest gives up when the host's arena has not loaded in this long (s)
    static constexpr float ArenaWaitSeconds = 20.0f;

    /// The host's record of one guest.
    class Guest {
    public:
        /// client id of its connection
        int id = 0;
        int slot = 0;
        /// ticks early its newest input arrived, clamped to 16 bits
        int lead = 3;
        /// how often this match stepped without its pad
        int late = 0;
        std::string name;
        /// its car id, only when it is in the catalogue
        std::string car;
        NetPad last;
        bool ready = false;
        std::array<NetPad, Ring> pads{};
        /// which tick each pad was filed under; -1 for an empty entry
        std::array<int, Ring> padTick{};
    };

    /// A seat car's input during online play: the decoded pad the tick wrote before the step.
    class PadInput : public ICarInputSource {
    public:
        CarControls c;
        CarControls Read() override { return c; }
    };

    /// Counters for the status line and tests.
    struct Counters {
        int Rollbacks = 0;
        int ReplayedTicks = 0;
        int LateInputs = 0;
        int StatesSent = 0;
        int StatesReceived = 0;
        int StatesArrived = 0;
        int Right = 0;
        int ByHostInput = 0;
        int ByWorld = 0;
        /// longest replay (ms)
        float ReplayMsMax = 0.0f;
        /// biggest correction since the status line was last written, and of all (m)
        float CorrMax = 0.0f;
        float CorrWorst = 0.0f;
    };

    // Test switches, set only by the launch options (NetLaunch); ResetStatics clears all of them.
    static inline bool BotDrives = false;
    static inline bool AutoStart = false;
    static inline bool AutoReady = false;
    /// s; -1 off
    static inline float TestStartAfter = -1.0f;
    /// s; -1 off
    static inline float TestMatchSeconds = -1.0f;
    /// "" off
    static inline std::string TestSitTeam;
    static inline bool TestLead = false;
    /// s; 0 off
    static inline float TestHitchEvery = 0.0f;

    /// The live session, nullptr when there is none.
    static NetSim* Instance();
    /// The live session, made on the persistent object "NET_SIM" when there is none.
    static NetSim& Ensure();
    /// Start-up hook before the first scene: every switch above off.
    static void ResetStatics();

    // Queries
    Role GetRole() const { return role; }
    bool On() const { return role != Role::Off; }
    bool IsHost() const { return role == Role::Host; }
    /// a guest still without a world
    bool Joining() const { return role == Role::Guest && !world; }
    int SeatCount() const;
    int MySlot() const { return mySlot; }
    CarController* MyCar() const;
    int Tick() const { return tick; }
    bool Playing() const { return playing; }
    bool InRoom() const { return inRoom; }
    bool Quick() const { return quick; }
    const std::string& RoomCode() const { return roomCode; }
    int TeamSize() const { return teamSize; }
    const Counters& Count() const { return counters; }
    const SimWorld* World() const { return world.get(); }

    // Session
    /// Opens a room on the relay (online) or on the LAN port; false, with the role still Off, when
    /// there is no arena or the server cannot open.
    bool BeginHost(bool online, bool quickRoom);
    /// Joins a host: its user id online, else its numeric address on the LAN.
    void BeginGuest(const std::string& address, bool online);
    /// Ends the session and puts every global it changed back; nothing when Off.
    void StopNet(const std::string& why);
    /// Ends the session, leaves the online lobby and goes to the lobby scene showing a status key.
    void BackToLobby(const std::string& message, const std::string& why);

    // Seats
    std::string SeatTeam(int s) const;
    std::string SeatCar(int s) const;
    bool Human(int s) const;
    bool IsHostSeat(int s) const;
    SeatKind Kind(int s) const;
    bool SeatReady(int s) const;
    bool AllReady() const;
    int GuestTotal() const { return static_cast<int>(guests.size()); }
    bool Searching() const;
    float SearchLeft() const;

    // Room
    void TapSeat(int s);
    void SetReady(bool on);
    void PressStart();
    void BackToRoom();
    /// The match asks for the room once an online match is over; done on the next frame.
    void RequestRoom() { roomRequested = true; }

    // Component hooks
    void Awake() override;
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    int LateUpdateOrder() const override { return -1000; }
    void OnDestroy() override;

    // Internal: the steps of the session, room and ticks, public for tests.
    /// Builds the netcode world over the arena's match: per-seat inputs, looks, bots, this device's car.
    void Setup(const std::vector<std::string>& cars, const std::string& ball);
    void Bind();
    void RefreshLooks();
    /// Marks the roster to go out at the end of this frame, once however often it was asked for.
    void SendRoster();
    /// Sends the marked roster now.
    void FlushRoster();
    void EnterRoom();
    void StartMatch();
    void MoveGuest(Guest& g);
    static void ClearPads(Guest& g);
    /// The seat a new guest gets, -1 for none.
    int FreeSlot() const;
    void HostTick();
    /// One physics step of the session, for either role.
    void StepOnce(float dt);
    void LogLine();
    /// The seat a guest holds, nullptr for none.
    const Guest* GuestOn(int s) const;
    const Guest* GuestById(int id) const;
    const NetPad& LastPad(int s) const { return lastPads[static_cast<size_t>(s)]; }
    const NetPad& MyPad(int t) const { return myPads[static_cast<size_t>(t & Mask)]; }
    int InputLead() const { return inputLead; }
    bool WaitingWelcome() const { return waitingWelcome.has_value(); }
    bool SeatHuman(int s) const;
    int HostSlot() const { return hostSlot; }
    bool NeedSync() const { return needSync; }
    /// A per-seat car name for the log lines ("Car_Blue", "slot 2" without a world).
    std::string CarName(int s) const;

    // Guest side, public for tests and the lab.
    /// Two pads alike: equal buttons and every axis within PadTol.
    static bool Close(const NetPad& a, const NetPad& b);
    /// Loads the state of tick `from` and replays every tick up to the present with the pads known
    /// now; the drawn bodies fade to the corrected poses with smoothIt, else snap.
    void Rollback(const SimWorld::State& s, int from, bool smoothIt);
    /// The guest's saved world of tick t, nullptr once the ring has moved past it.
    const SimWorld::State* Saved(int t) const;
    /// The pads the guest stepped tick t with, by seat (the entry of t's ring slot).
    const std::vector<NetPad>& UsedPads(int t) const { return usedPads[static_cast<size_t>(t & Mask)]; }
    /// the tick of the last host state the guest applied
    int StateTick() const { return incoming.tick; }
    /// The smoothing of each world car, then of the ball.
    std::vector<NetSmooth*> Smoothing() const;
    /// the guest's round-trip estimate (ticks)
    float RttTicks() const { return rttTicks; }
    const std::string& LastWhy() const { return lastWhy; }

    // Link handlers
    void OnHello(int id, const NetHello& h);
    void OnSeat(int id, const NetSeat& s);
    void OnGuestLeft(int id);
    void OnInputs(int id, const std::vector<uint8_t>& data);
    void OnConnected();
    void OnWelcome(const NetWelcome& w);
    void OnState(const std::vector<uint8_t>& data);
    void OnLost(const std::string& why);

private:
    void Subscribe();
    void Unsubscribe();
    /// The arena's match rules in the loaded scenes (active objects only), nullptr without one.
    static MatchManager* FindMatch();
    static int TeamSizeOf(const MatchManager& m);
    /// The car a seat shows when nobody brings one: the device's own on its seat, else the loadout's.
    std::string FallbackCar(int s) const;
    void ApplyCar(int s, const std::string& id);
    void SeatGuest(int id, const NetHello& h, int seat);
    NetWelcome Roster(const Guest& g, const std::string& cars, const std::string& humans,
                      const std::string& ready) const;
    void HostRoomUpdate();
    void StartMerge();
    void GuestArenaWait();
    void GuestSetup(const NetWelcome& w);
    void ApplyRoom(const NetWelcome& w);
    void RestoreGlobals();
    static double Now();

    // Guest side: prediction, rollback, resync and smoothing.
    void GuestTick();
    /// Notes a long gap between rendered frames, on the first tick of each frame.
    void HitchWatch();
    /// After every per-frame update: this device's inputs to the host.
    void GuestSendInputs();
    void TestHitch();
    void ApplyState();
    /// Why the world differs, for the status line.
    static std::string WorldReason(const SimWorld::Diff& d);
    /// A goal seen in a host state raises the goal event; the first state and a new match raise none.
    void GoalNews(const SimWorld::State& s);
    /// Overtime and the end seen in a host state are told as the host's match rules told them.
    void MatchNews(const MatchManager::State& m);
    /// Smoothing of the drawn cars and ball: set up, snapped to the bodies, taken away.
    void SmoothOn();
    void SmoothSnap();
    void SmoothOff();
    /// Sets every seat's pad for tick t of a guest step or replay, from this device's ring and the
    /// host's latest pads, and records them as used.
    void GuestPads(int t);

    Role role = Role::Off;
    Handle<MatchManager> match;
    std::unique_ptr<SimWorld> world;
    std::vector<SimWorld::State> history;
    SimWorld::State scratch;
    SimWorld::State incoming;
    std::array<NetPad, Ring> myPads{};
    /// by client id; std::map keeps each record at one address while it is seated
    std::map<int, Guest> guests;
    std::vector<Guest*> slotGuest;
    std::vector<Handle<BotCarInput>> slotBot;
    std::vector<std::string> slotCar;
    std::vector<std::unique_ptr<PadInput>> slotIn;
    std::vector<NetPad> lastPads;
    std::vector<NetPad> incomingPads;
    std::vector<std::vector<NetPad>> usedPads;
    /// guest: the smoothing of the cars and the ball
    std::vector<Handle<NetSmooth>> smooth;
    /// each seat car's own bot flag before the session, put back when it ends
    std::vector<std::pair<Handle<CarController>, bool>> carsBefore;
    int mySlot = 0;
    int teamSize = 1;
    std::optional<NetWelcome> waitingWelcome;
    int arenaSeenFrame = -1;
    /// real time the guest began waiting for the host's arena (s)
    double arenaWaitStart = 0.0;
    NetWriter writer;
    NetWriter bodyWriter;
    ICarInputSource* local = nullptr;
    Handle<Component> localComponent;
    Handle<CarController> myCar;
    int tick = 0;
    bool playing = false;
    std::vector<uint8_t> pending;
    int pendingTick = -1;
    int inputLead = 3;
    int lastBlue = 0;
    int lastOrange = 0;
    bool scoreKnown = false;
    bool newsKnown = false;
    bool newsOvertime = false;
    MatchManager::Phase newsPhase = MatchManager::Phase::FreePlay;
    float rttTicks = 0.0f;
    int jumpedAt = 0;
    int appliedFrame = -1;
    int frameSeen = -1;
    double frameReal = 0.0;
    double hitchReal = -1000.0;
    double testHitchAt = 0.0;
    bool inRoom = false;
    bool quick = false;
    std::string roomCode;
    double allReadySince = -1.0;
    bool testSat = false;
    double searchStart = 0.0;
    double mergeAt = 0.0;
    bool merging = false;
    bool roomRequested = false;
    bool autoReadySent = false;
    bool rosterDue = false;
    bool firstStateLogged = false;
    std::vector<bool> seatHuman;
    std::vector<bool> seatReady;
    int hostSlot = 0;
    bool needSync = true;
    Counters counters;
    std::string lastWhy;
    double logAt = 0.0;
    /// link subscriptions: host hello, inputs, seat, left; guest connected, welcome, state, lost
    std::array<int, 8> subs{};

    static inline NetSim* instance = nullptr;
};
