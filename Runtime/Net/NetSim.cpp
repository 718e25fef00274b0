/*
 * Runs an online match in fixed ticks, as host or as guest, driven by the events of NetLink. The
 * host seats guests, simulates with the pads of all seats and sends states; a guest predicts ahead
 * with its own pads, compares a state with its prediction for that tick and replays from there
 * when they differ. Setup must build the world before either side can tick, and StopNet takes it
 * down again. States and pads lie in rings indexed by tick & Mask, so old entries are overwritten
 * when their slot comes round. Room changes reach guests as whole rosters, sent from LateUpdate.
 */
#include "Runtime/Net/NetSim.h"

#include "Engine/Core/GameObject.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/Time.h"
#include "Engine/Physics/Physics.h"
#include "Runtime/Control/BotCarInput.h"
#include "Runtime/Control/PlayerCarInput.h"
#include "Runtime/Match/BoostPad.h"
#include "Runtime/Match/CarController.h"
#include "Runtime/Match/GameEvents.h"
#include "Runtime/Match/Cosmetics.h"
#include "Runtime/Match/GameEvents.h"
#include "Runtime/Match/GameFlow.h"
#include "Runtime/Match/GameSettings.h"
#include "Runtime/Match/GameTime.h"
#include "Runtime/Match/Sim.h"
#include "Runtime/Net/NetCodec.h"
#include "Runtime/Net/NetLink.h"
#include "Runtime/Net/NetProtocol.h"
#include "Runtime/Net/NetReader.h"
#include "Runtime/Net/NetSmooth.h"
#include "Runtime/Net/OnlineLobby.h"
#include "Runtime/Net/OnlineScreen.h"
#include "Runtime/Presentation/BallLook.h"
#include "Runtime/Presentation/CarCamera.h"
#include "Runtime/Presentation/CarLook.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace {
// The position in the result is the seat number, so empty entries are kept: "a,,b" gives three
// strings, "a," gives two and an empty text gives one empty string.
std::vector<std::string> SplitCars(const std::string& text) {
    std::vector<std::string> out;
    size_t from = 0;
    while (from <= text.size()) {
        const size_t comma = text.find(',', from);
        const size_t end = comma == std::string::npos ? text.size() : comma;
        out.push_back(text.substr(from, end - from));
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    return out;
}

bool KnownCar(const std::string& id) {
    return std::find(Cosmetics::CarIds.begin(), Cosmetics::CarIds.end(), id) != Cosmetics::CarIds.end();
}

bool SameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

/// The room is the host's and the room screen's word; the log shows the phase in capitals.
const char* PhaseWord(bool room) {
    return room ? "ROOM" : "MATCH";
}
} // namespace

// ---------------------------------------------------------------------------------------------------
// Instance and switches

NetSim* NetSim::Instance() {
    return instance;
}

// The object outlives scene loads because a guest may have to load another arena in the middle of
// joining, with its connection and the kept welcome still held here.
NetSim& NetSim::Ensure() {
    if (instance) return *instance;
    GameObject* go = GameObject::Create("NET_SIM");
    GameObject::DontDestroyOnLoad(go);
    return *go->AddComponent<NetSim>();
}

// A negative TestStartAfter or TestMatchSeconds means off; zero will not do for the first, since a
// start after 0 seconds is a valid setting.
void NetSim::ResetStatics() {
    BotDrives = false;
    AutoStart = false;
    AutoReady = false;
    TestStartAfter = -1.0f;
    TestMatchSeconds = -1.0f;
    TestSitTeam.clear();
    TestLead = false;
    TestHitchEvery = 0.0f;
}

void NetSim::Awake() {
    instance = this;
}

void NetSim::OnDestroy() {
    // A second instance that goes away must not stop the session of the one in use.
    if (instance != this) return;
    StopNet("closed");
    instance = nullptr;
}

double NetSim::Now() {
    return Time::realtimeSinceStartup;
}

MatchManager* NetSim::FindMatch() {
    return SceneManager::FindObjectOfType<MatchManager>();
}

// Counts the cars that still exist, not the list entries: four give teams of 2, three or fewer
// give teams of 1.
int NetSim::TeamSizeOf(const MatchManager& m) {
    int cars = 0;
    for (const auto& c : m.cars)
        cars += c.Get() != nullptr;
    return cars > 3 ? 2 : 1;
}

// ---------------------------------------------------------------------------------------------------
// Queries

int NetSim::SeatCount() const {
    return world ? static_cast<int>(world->Cars().size()) : 0;
}

CarController* NetSim::MyCar() const {
    return myCar.Get();
}

std::string NetSim::CarName(int s) const {
    if (world && s >= 0 && s < SeatCount())
        if (CarController* c = world->Cars()[static_cast<size_t>(s)].Get()) return c->gameObject().Name();
    return fmt::format("slot {}", s);
}

// Null stands for a bot's seat, the host's own seat and a number out of range alike, so callers
// test for mySlot separately.
const NetSim::Guest* NetSim::GuestOn(int s) const {
    return s >= 0 && static_cast<size_t>(s) < slotGuest.size() ? slotGuest[static_cast<size_t>(s)] : nullptr;
}

const NetSim::Guest* NetSim::GuestById(int id) const {
    const auto it = guests.find(id);
    return it == guests.end() ? nullptr : &it->second;
}

bool NetSim::SeatHuman(int s) const {
    return s >= 0 && static_cast<size_t>(s) < seatHuman.size() && seatHuman[static_cast<size_t>(s)];
}

std::string NetSim::SeatTeam(int s) const {
    if (world && s >= 0 && s < SeatCount())
        if (CarController* c = world->Cars()[static_cast<size_t>(s)].Get()) return c->team;
    return "";
}

std::string NetSim::SeatCar(int s) const {
    return s >= 0 && static_cast<size_t>(s) < slotCar.size() ? slotCar[static_cast<size_t>(s)] : "";
}

// The host knows who sits where from its own seat table; a guest knows it only from the last
// roster.
bool NetSim::Human(int s) const {
    if (IsHost()) return s == mySlot || GuestOn(s) != nullptr;
    return SeatHuman(s);
}

bool NetSim::IsHostSeat(int s) const {
    return IsHost() ? s == mySlot : s == hostSlot;
}

NetSim::SeatKind NetSim::Kind(int s) const {
    if (s == mySlot) return SeatKind::Me;
    return Human(s) ? SeatKind::Player : SeatKind::Bot;
}

// On the host a seat without a guest counts as ready, its own included, so AllReady waits for
// guests only and is true in a room without any.
bool NetSim::SeatReady(int s) const {
    if (IsHost()) {
        const Guest* g = GuestOn(s);
        return !g || g->ready;
    }
    return s >= 0 && static_cast<size_t>(s) < seatReady.size() && seatReady[static_cast<size_t>(s)];
}

bool NetSim::AllReady() const {
    for (int s = 0; s < SeatCount(); ++s)
        if (!SeatReady(s)) return false;
    return true;
}

bool NetSim::Searching() const {
    return IsHost() && quick && inRoom && guests.empty();
}

float NetSim::SearchLeft() const {
    return static_cast<float>(std::max(0.0, searchStart + QuickSearchSeconds - Now()));
}

// ---------------------------------------------------------------------------------------------------
// Beginning and ending

void NetSim::Subscribe() {
    NetLink& link = NetLink::Get();
    // The role must be set before this runs. Host handlers take the first four places of subs and
    // guest handlers the last four.
    if (role == Role::Host) {
        subs[0] = link.HelloReceived.Subscribe([this](int id, const NetHello& h) { OnHello(id, h); });
        subs[1] =
            link.InputsReceived.Subscribe([this](int id, const std::vector<uint8_t>& d) { OnInputs(id, d); });
        subs[2] = link.SeatReceived.Subscribe([this](int id, const NetSeat& s) { OnSeat(id, s); });
        subs[3] = link.GuestLeft.Subscribe([this](int id) { OnGuestLeft(id); });
    } else {
        subs[4] = link.Connected.Subscribe([this] { OnConnected(); });
        subs[5] = link.WelcomeReceived.Subscribe([this](const NetWelcome& w) { OnWelcome(w); });
        subs[6] = link.StateReceived.Subscribe([this](const std::vector<uint8_t>& d) { OnState(d); });
        subs[7] = link.Lost.Subscribe([this](const std::string& why) { OnLost(why); });
    }
}

// Goes through the places of both roles instead of asking for the role, then zeroes them so that
// no token of this session is used again.
void NetSim::Unsubscribe() {
    NetLink& link = NetLink::Get();
    link.HelloReceived.Unsubscribe(subs[0]);
    link.InputsReceived.Unsubscribe(subs[1]);
    link.SeatReceived.Unsubscribe(subs[2]);
    link.GuestLeft.Unsubscribe(subs[3]);
    link.Connected.Unsubscribe(subs[4]);
    link.WelcomeReceived.Unsubscribe(subs[5]);
    link.StateReceived.Unsubscribe(subs[6]);
    link.Lost.Unsubscribe(subs[7]);
    subs.fill(0);
}

// Any running session is stopped first, so a failed attempt to host leaves netcode off rather than
// going back to the old session. On success the room is open with the host in seat 0.
bool NetSim::BeginHost(bool online, bool quickRoom) {
    StopNet("hosting anew");
    MatchManager* m = FindMatch();
    // No arena loaded means no match rules to build the netcode world on.
    if (!m) {
        Log::Warning("NET could not host: no arena is loaded");
        return false;
    }
    match = m;
    role = Role::Host;
    Subscribe();
    NetLink& link = NetLink::Get();
    const bool ok = online ? link.HostOnline() : link.Host(NetProtocol::Port);
    if (!ok) {
        Log::Warning("NET could not host");
        // Undone by hand: no world has been built yet, so only the subscriptions, the link, the
        // role and the match need to go back.
        Unsubscribe();
        link.Stop();
        role = Role::Off;
        match.Reset();
        return false;
    }
    // Set before Setup, which uses the slot to choose each seat's car and to bind the local input.
    mySlot = 0;
    quick = quickRoom;
    roomCode = quickRoom || !online ? "" : OnlineLobby::Instance().Code();
    Setup({}, GameSettings::D().ballId);
    // After Setup, which clears inRoom; the other way round the room would be left as soon as it
    // was entered.
    EnterRoom();
    searchStart = Now();
    mergeAt = searchStart + QuickMergeEvery;
    if (quick)
        Log::Info("NET host: quick match, searching for a player");
    else
        Log::Info("NET host: room open" + (roomCode.empty() ? std::string() : " (code " + roomCode + ")") +
                  ", waiting for players");
    return true;
}

// Only starts the connection. The world is built when the welcome arrives, so it is no error here
// if no match is found yet.
void NetSim::BeginGuest(const std::string& address, bool online) {
    StopNet("joining anew");
    match = FindMatch();
    role = Role::Guest;
    arenaWaitStart = Now();
    Subscribe();
    NetLink& link = NetLink::Get();
    const bool started = online ? link.JoinOnline(address) : link.Join(address, NetProtocol::Port);
    // A connection that could not even start (no such address) ends the join as a lost one does.
    if (!started) OnLost(link.Status());
}

// Does nothing while the role is Off, so callers can stop without asking whether a session runs.
// The handlers come off before the link stops, so that events raised by the stop do not come back
// into a session being taken apart.
void NetSim::StopNet(const std::string& why) {
    if (role == Role::Off) return;
    Unsubscribe();
    NetLink::Get().Stop();
    SmoothOff();
    // Before slotIn is cleared: the cars hold plain pointers to those pad inputs until they are
    // given their former input back.
    RestoreGlobals();
    world.reset();
    slotIn.clear();
    slotGuest.clear();
    slotBot.clear();
    role = Role::Off;
    playing = false;
    guests.clear();
    waitingWelcome.reset();
    // A state kept from this session must not hold back the next one's.
    pending.clear();
    pendingTick = -1;
    inRoom = quick = false;
    roomCode.clear();
    merging = roomRequested = rosterDue = false;
    Log::Info("NET stopped: " + why);
}

void NetSim::RestoreGlobals() {
    // The cars go back to the inputs they had, so that none reads a pad input that is gone.
    for (auto& [car, useBot] : carsBefore)
        if (CarController* c = car.Get()) {
            // SelectInput has to follow the restored flag, so that the choice is made on the car's
            // setting from before the session.
            c->useBot = useBot;
            c->SelectInput();
        }
    carsBefore.clear();
    local = nullptr;
    localComponent.Reset();
    myCar.Reset();
    Sim::External = false;
    Sim::Replaying = false;
    Sim::Authority = true;
    GameTime::SetNudge(1.0f);
    GameTime::Apply();
    // A replay switches automatic physics off; the session must not end with it still off.
    if (!Physics::AutoSimulation()) Physics::SetAutoSimulation(true);
}

// The message is what the online screen keeps to show, the other text is for the log. The message
// is stored before the lobby is loaded.
void NetSim::BackToLobby(const std::string& message, const std::string& why) {
    StopNet(why);
    OnlineLobby::Instance().Leave();
    OnlineScreen::LastMessage = message;
    GameFlow::QuitToLobby();
}

// ---------------------------------------------------------------------------------------------------
// The world

std::string NetSim::FallbackCar(int s) const {
    // Chooses by the car's place in the match's own list, which need not equal the seat number. A
    // car that is not found there counts as index 0 and is then raised to 1.
    const std::string& own = GameSettings::D().carId;
    if (s == mySlot) return own;
    int index = 0;
    if (world && s >= 0 && s < SeatCount())
        if (MatchManager* m = match.Get()) {
            const CarController* car = world->Cars()[static_cast<size_t>(s)].Get();
            for (size_t i = 0; i < m->cars.size(); ++i)
                if (m->cars[i].Get() == car) index = static_cast<int>(i);
        }
    // Index 0 is the player's own car; a seat that is not this device's shows a loadout car.
    return MatchManager::LoadoutCar(std::max(1, index), own);
}

void NetSim::ApplyCar(int s, const std::string& id) {
    // The id is noted even if the car or its look is gone, since later rosters are compared with
    // slotCar to find out which seats changed.
    slotCar[static_cast<size_t>(s)] = id;
    if (CarController* c = world->Cars()[static_cast<size_t>(s)].Get())
        if (CarLook* look = CarLook::On(*c)) look->Apply(id);
}

// Builds the world from the current match and resets what belongs to one session. Without a match
// it returns with no world built, which OnHello and GuestSetup check for afterwards. Empty or
// missing entries in cars fall back to FallbackCar.
void NetSim::Setup(const std::vector<std::string>& cars, const std::string& ball) {
    MatchManager* m = match.Get();
    if (!m) return;
    if (m->Solo()) m->NewMatch();
    world = std::make_unique<SimWorld>(*m);
    // The states are allocated once, with the layout of this world; ticks and replays then save
    // into them in place.
    history.assign(Ring, world->NewState());
    scratch = world->NewState();
    incoming = world->NewState();
    const int seats = SeatCount();
    teamSize = seats > 3 ? 2 : 1;
    slotIn.clear();
    slotGuest.assign(static_cast<size_t>(seats), nullptr);
    slotBot.assign(static_cast<size_t>(seats), nullptr);
    slotCar.assign(static_cast<size_t>(seats), "");
    lastPads.assign(static_cast<size_t>(seats), NetPad{});
    incomingPads.assign(static_cast<size_t>(seats), NetPad{});
    usedPads.assign(Ring, std::vector<NetPad>(static_cast<size_t>(seats)));
    carsBefore.clear();
    for (int j = 0; j < seats; ++j) {
        CarController* car = world->Cars()[static_cast<size_t>(j)].Get();
        // Added before the check for a missing car, so that slotIn keeps one entry per seat and
        // its index stays the seat number.
        slotIn.push_back(std::make_unique<PadInput>());
        if (!car) continue;
        const std::string given = static_cast<size_t>(j) < cars.size() ? cars[static_cast<size_t>(j)] : "";
        ApplyCar(j, given.empty() ? FallbackCar(j) : given);
        car->gameObject().SetActive(true);
        // The old flag is recorded before it is overwritten in the next step; RestoreGlobals has
        // no other source for it.
        carsBefore.emplace_back(car, car->useBot);
        car->useBot = false;
        car->SetInput(slotIn.back().get());
        // Each car gets a bot, also one that a person drives, so that HostTick can read it at once
        // when a guest leaves the seat.
        BotCarInput* bot = car->gameObject().GetComponent<BotCarInput>();
        if (!bot) bot = car->gameObject().AddComponent<BotCarInput>();
        bot->oldBot = false;
        slotBot[static_cast<size_t>(j)] = bot;
    }
    if (BallController* b = world->Ball())
        if (BallLook* look = BallLook::On(*b)) look->Apply(ball);
    Bind();
    for (const auto& p : world->Pads())
        if (BoostPad* pad = p.Get()) pad->Load(BoostPad::State{0.0f, -100.0f, false});
    myPads.fill(NetPad{});
    tick = 0;
    pending.clear();
    pendingTick = -1;
    lastBlue = lastOrange = 0;
    scoreKnown = false;
    counters = Counters{};
    lastWhy.clear();
    newsKnown = false;
    rttTicks = 0.0f;
    // Far enough back that the first state is not held up by a recent jump: at tick 0, 1000 ticks
    // seem to have passed.
    jumpedAt = -1000;
    GameTime::SetSlow(1.0f);
    GameTime::Apply();
    inRoom = false;
    // A guest does not predict until a first state has told it the host's tick.
    needSync = true;
    firstStateLogged = false;
    seatHuman.assign(static_cast<size_t>(seats), false);
    seatReady.assign(static_cast<size_t>(seats), false);
    if (role == Role::Guest) SmoothOn();
    Sim::External = true;
}

// Ties this device to the car in mySlot: its handle, the input to read and the camera. It must run
// again whenever mySlot changes.
void NetSim::Bind() {
    const int seats = SeatCount();
    if (seats == 0) return;
    // A guest's slot comes from the wire and is used as an index below: 9 in a room of four seats
    // becomes 3.
    mySlot = std::clamp(mySlot, 0, seats - 1);
    CarController* car = world->Cars()[static_cast<size_t>(mySlot)].Get();
    myCar = car;
    local = nullptr;
    localComponent.Reset();
    if (!car) return;
    GameObject& go = car->gameObject();
    if (BotDrives) {
        BotCarInput* bot = go.GetComponent<BotCarInput>();
        if (!bot) bot = go.AddComponent<BotCarInput>();
        bot->oldBot = false;
        local = bot;
        localComponent = bot;
    } else {
        PlayerCarInput* player = go.GetComponent<PlayerCarInput>();
        if (!player) player = go.AddComponent<PlayerCarInput>();
        local = player;
        localComponent = player;
    }
    if (CarCamera* cam = SceneManager::FindObjectOfType<CarCamera>()) cam->car = car;
}

// ---------------------------------------------------------------------------------------------------
// Handshake

void NetSim::OnConnected() {
    NetLink::Get().SendHello(
        NetHello{NetProtocol::Version, OnlineLobby::DeviceName(), GameSettings::D().carId});
}

// Answers a joining guest in a fixed order: version, world, repeated hello, free seat. A refusal
// is a welcome with only a reason in it, sent before the kick so that the guest can be told why.
void NetSim::OnHello(int id, const NetHello& h) {
    if (h.Version != NetProtocol::Version) {
        NetWelcome no;
        no.Reason = fmt::format("THE HOST HAS ANOTHER VERSION ({}, you {})", NetProtocol::Version, h.Version);
        NetLink::Get().SendWelcome(id, no);
        NetLink::Get().Kick(id);
        return;
    }
    if (!world) Setup({}, GameSettings::D().ballId);
    if (!world) return;
    // A connection says hello once; a repeat would take a second seat that nobody drives.
    if (guests.count(id)) {
        SendRoster();
        return;
    }
    const int seat = FreeSlot();
    if (seat < 0) {
        NetWelcome no;
        no.Reason = "THE ROOM IS FULL";
        NetLink::Get().SendWelcome(id, no);
        NetLink::Get().Kick(id);
        return;
    }
    SeatGuest(id, h, seat);
    // A quick room starts with its first guest. StartMatch asks for the roster itself; a guest who
    // comes during a match gets one with phase 1 and plays on from the next states.
    if (inRoom && (quick || AutoStart))
        StartMatch();
    else
        SendRoster();
}

// slotGuest points into guests, so a guest must be taken out of slotGuest before its entry is
// erased.
void NetSim::SeatGuest(int id, const NetHello& h, int seat) {
    Guest& g = guests[id];
    g.id = id;
    g.slot = seat;
    g.name = h.Name;
    // An unknown id is kept as empty, and RefreshLooks then shows the seat's fallback car.
    g.car = KnownCar(h.Car) ? h.Car : "";
    ClearPads(g);
    slotGuest[static_cast<size_t>(seat)] = &g;
    RefreshLooks();
    Log::Infof("NET host: {} joins as slot {} ({}) with {}, {} guest(s)", g.name, seat, CarName(seat),
               SeatCar(seat), guests.size());
}

// Picks the free seat with the lowest score, two points for each person in its team and one if it
// is the host's team. With the host alone, seats beside the host score 3 and the others 0, so the
// first guest plays against the host. Equal scores keep the lower seat; -1 means full.
int NetSim::FreeSlot() const {
    const int seats = SeatCount();
    const std::string hostTeam = SeatTeam(mySlot);
    int best = -1, bestScore = 0;
    for (int s = 0; s < seats; ++s) {
        if (s == mySlot || GuestOn(s)) continue;
        const std::string team = SeatTeam(s);
        int people = 0;
        for (int o = 0; o < seats; ++o)
            people += SeatTeam(o) == team && (o == mySlot || GuestOn(o));
        const int score = 2 * people + (team == hostTeam ? 1 : 0);
        if (best < 0 || score < bestScore) {
            best = s;
            bestScore = score;
        }
    }
    return best;
}

// Serves four cases: a refusal, a roster for a world that already stands, a newer welcome while
// the arena loads, and the first welcome. The order of the checks tells them apart.
void NetSim::OnWelcome(const NetWelcome& w) {
    if (!w.Accepted) {
        Log::Warning("NET refused: " + w.Reason);
        // The wording decides the label: the refusal in OnHello must keep the word FULL for the
        // guest to see that the room was full.
        BackToLobby(w.Reason.find("FULL") != std::string::npos ? "label_st_full" : "label_st_failed",
                    w.Reason);
        return;
    }
    if (world) {
        const std::vector<std::string> cars = SplitCars(w.Cars);
        // Bounded by both lists, as the text may name more or fewer cars than there are seats. An
        // unknown id leaves the seat as it is.
        for (size_t s = 0; s < cars.size() && s < slotCar.size(); ++s)
            if (KnownCar(cars[s]) && cars[s] != slotCar[s]) ApplyCar(static_cast<int>(s), cars[s]);
        Log::Info("NET guest: room now " + w.Cars + "  people " + w.Humans + "  ready " + w.Ready + "  " +
                  PhaseWord(w.Phase == 0));
        ApplyRoom(w);
        return;
    }
    // The arena is already loading, so only the content is replaced; going on would load it again
    // and restart the waiting time.
    if (waitingWelcome) {
        waitingWelcome = w;
        return;
    }
    // Set ahead of GuestSetup, because Setup chooses cars and binds the input by this slot.
    mySlot = w.Slot;
    match = FindMatch();
    const int want = w.TeamSize < 2 ? 1 : 2;
    if (match && TeamSizeOf(*match) == want) {
        GuestSetup(w);
        return;
    }
    waitingWelcome = w;
    arenaSeenFrame = -1;
    arenaWaitStart = Now();
    Log::Infof("NET guest: the room is {}, loading that arena", want == 2 ? "2v2" : "1v1");
    GameFlow::LoadArena(GameFlow::Mode::OneVsBot, want);
}

// Called from Update until the arena for a kept welcome is there; without one it returns at once.
void NetSim::GuestArenaWait() {
    if (!waitingWelcome) return;
    const int want = waitingWelcome->TeamSize < 2 ? 1 : 2;
    MatchManager* m = FindMatch();
    if (m && TeamSizeOf(*m) == want) {
        if (arenaSeenFrame < 0) arenaSeenFrame = Time::frameCount;
        // Lets two frames pass after the match is first seen: seen in frame 100, the setup runs in
        // frame 102 at the earliest.
        if (Time::frameCount < arenaSeenFrame + 2) return;
        match = m;
        // A copy, because the kept welcome is emptied before GuestSetup has read it.
        const NetWelcome w = *waitingWelcome;
        waitingWelcome.reset();
        GuestSetup(w);
        return;
    }
    // An arena that never comes must not hold the player forever.
    if (Now() - arenaWaitStart > ArenaWaitSeconds)
        BackToLobby("label_st_failed", "the host's arena did not load");
}

void NetSim::GuestSetup(const NetWelcome& w) {
    // Only catalogue ids come through; a seat with any other shows its loadout car.
    std::vector<std::string> cars = SplitCars(w.Cars);
    for (std::string& id : cars)
        if (!KnownCar(id)) id.clear();
    const bool ballKnown =
        std::find(Cosmetics::BallIds.begin(), Cosmetics::BallIds.end(), w.Ball) != Cosmetics::BallIds.end();
    Setup(cars, ballKnown ? w.Ball : GameSettings::D().ballId);
    if (!world) {
        BackToLobby("label_st_failed", "no arena to play in");
        return;
    }
    // Only once the world stands, so that a failed setup does not leave this device without
    // authority; RestoreGlobals gives it back at the end.
    Sim::Authority = false;
    Log::Infof("NET guest: welcome, slot {} ({}), {}", mySlot, CarName(mySlot),
               w.Phase != 0 ? "waiting for the first state" : "in the room");
    ApplyRoom(w);
}

// Brings a guest in line with a roster: people, ready flags, own seat and phase. It can be applied
// repeatedly, as rebinding and phase changes happen only on a difference.
void NetSim::ApplyRoom(const NetWelcome& w) {
    const int seats = SeatCount();
    if (static_cast<int>(seatHuman.size()) != seats) {
        seatHuman.assign(static_cast<size_t>(seats), false);
        seatReady.assign(static_cast<size_t>(seats), false);
    }
    for (int i = 0; i < seats; ++i) {
        const size_t k = static_cast<size_t>(i);
        seatHuman[k] = k < w.Humans.size() && w.Humans[k] == '1';
        // A text that is too short errs towards a bot for people but towards ready for the flag:
        // with four seats, people "10" and ready "10", seats 2 and 3 are ready bots.
        seatReady[k] = k >= w.Ready.size() || w.Ready[k] == '1';
    }
    hostSlot = w.HostSlot;
    quick = w.Quick;
    roomCode = w.Code;
    if (w.Slot != mySlot) {
        mySlot = w.Slot;
        Bind();
    }
    // Leaving the room only asks for a sync; entering it also drops the waiting state, which
    // belongs to the match that ended. Setup leaves inRoom false, so a first roster with phase 0
    // enters the room here as well.
    if (w.Phase == 1 && inRoom) {
        inRoom = false;
        needSync = true;
    } else if (w.Phase == 0 && !inRoom) {
        EnterRoom();
        needSync = true;
        pending.clear();
        pendingTick = -1;
        SmoothSnap();
    }
    if (!inRoom) return;
    if (!TestSitTeam.empty() && !testSat) {
        testSat = true;
        for (int s = 0; s < seats; ++s)
            if (!SeatHuman(s) && SameText(SeatTeam(s), TestSitTeam)) {
                Log::Info("NET test: sitting in " + CarName(s) + " (-netsit)");
                TapSeat(s);
                break;
            }
    }
    // Sent once per stay in the room; EnterRoom clears the flag, so a rematch is answered too.
    if (AutoReady && !autoReadySent && !SeatReady(mySlot)) {
        autoReadySent = true;
        SetReady(true);
    }
}

void NetSim::OnLost(const std::string& why) {
    Log::Info("NET guest: " + why);
    BackToLobby(world ? "label_st_host_left" : "label_st_failed", why);
}

// ---------------------------------------------------------------------------------------------------
// Room

void NetSim::RefreshLooks() {
    // Applies a look only where the id differs from the one shown, so it can be called after each
    // seat change.
    if (!world) return;
    for (int i = 0; i < SeatCount(); ++i) {
        const Guest* g = GuestOn(i);
        const std::string id = i != mySlot && g && !g->car.empty() ? g->car : FallbackCar(i);
        if (id != slotCar[static_cast<size_t>(i)]) ApplyCar(i, id);
    }
}

void NetSim::SendRoster() {
    // Only marks the roster as due. Several changes in one frame thus go out as a single roster,
    // built from the final seating.
    if (IsHost()) rosterDue = true;
}

NetWelcome NetSim::Roster(const Guest& g, const std::string& cars, const std::string& humans,
                          const std::string& ready) const {
    // Only the slot and the guest's own car differ from guest to guest; the three seat texts are
    // the same for all and are built once by the caller.
    NetWelcome w;
    w.Accepted = true;
    w.HostCar = SeatCar(mySlot);
    w.GuestCar = SeatCar(g.slot);
    w.Ball = GameSettings::D().ballId;
    w.Slot = g.slot;
    w.TeamSize = teamSize;
    w.Cars = cars;
    w.Humans = humans;
    w.Phase = inRoom ? 0 : 1;
    w.Ready = ready;
    w.HostSlot = mySlot;
    w.Quick = quick;
    w.Code = roomCode;
    return w;
}

void NetSim::FlushRoster() {
    if (!rosterDue || !IsHost() || !world) return;
    rosterDue = false;
    std::string cars, humans, ready;
    // With the host in seat 0, a guest who is not ready in seat 1 and bots in 2 and 3, people is
    // "1100" and ready is "1011".
    for (int s = 0; s < SeatCount(); ++s) {
        const Guest* g = GuestOn(s);
        cars += (s ? "," : "") + SeatCar(s);
        humans += s == mySlot || g ? '1' : '0';
        ready += !g || g->ready ? '1' : '0';
    }
    for (const auto& [id, g] : guests)
        NetLink::Get().SendWelcome(id, Roster(g, cars, humans, ready));
    Log::Info("NET room: cars " + cars + "  people " + humans + "  ready " + ready + "  " +
              PhaseWord(inRoom));
}

// For the host, a tap on a guest moves that guest on and a tap on a bot's seat moves the host
// there. A guest only asks: its seat changes when the host's next roster says so.
void NetSim::TapSeat(int s) {
    if (!inRoom || s < 0 || s >= SeatCount() || s == mySlot) return;
    if (IsHost()) {
        if (Guest* g = slotGuest[static_cast<size_t>(s)]) {
            MoveGuest(*g);
            return;
        }
        mySlot = s;
        Bind();
        RefreshLooks();
        SendRoster();
        Log::Info("NET room: the host sits in " + CarName(s));
        return;
    }
    if (role == Role::Guest && !SeatHuman(s)) NetLink::Get().SendSeat(NetSeat{s, -1});
}

// Searches upwards from the present seat and wraps round: from seat 2 of 4 it tries 3, 0 and 1. If
// none is free the guest stays.
void NetSim::MoveGuest(Guest& g) {
    const int seats = SeatCount();
    for (int k = 1; k < seats; ++k) {
        const int s = (g.slot + k) % seats;
        if (s == mySlot || GuestOn(s)) continue;
        slotGuest[static_cast<size_t>(g.slot)] = nullptr;
        g.slot = s;
        slotGuest[static_cast<size_t>(s)] = &g;
        ClearPads(g);
        RefreshLooks();
        SendRoster();
        Log::Info("NET room: " + g.name + " moved to " + CarName(s));
        return;
    }
}

// Seat and ready flag are handled apart, since either may be -1 for no change. A wish for a taken
// seat is ignored, and the roster that follows shows the guest where it still sits.
void NetSim::OnSeat(int id, const NetSeat& seat) {
    const auto it = guests.find(id);
    if (it == guests.end() || !world) return;
    Guest& g = it->second;
    if (inRoom && seat.Want >= 0 && seat.Want < SeatCount() && seat.Want != mySlot && !GuestOn(seat.Want)) {
        slotGuest[static_cast<size_t>(g.slot)] = nullptr;
        g.slot = seat.Want;
        slotGuest[static_cast<size_t>(g.slot)] = &g;
        ClearPads(g);
        Log::Info("NET room: " + g.name + " sits in " + CarName(g.slot));
    }
    if (seat.Ready >= 0) {
        // Exactly 1 means ready; other values from 0 upwards count as not ready.
        g.ready = seat.Ready == 1;
        Log::Info("NET room: " + g.name + " " + (g.ready ? "READY" : "not ready"));
    }
    RefreshLooks();
    SendRoster();
}

void NetSim::ClearPads(Guest& g) {
    // No tick is -1, so HostTick finds no pad for the coming ticks and falls back on the neutral
    // one set below, not on input meant for the former seat or match.
    g.padTick.fill(-1);
    g.last = NetPad{};
}

void NetSim::SetReady(bool on) {
    // The flag is not set locally; it shows once the host has put it into a roster.
    if (role == Role::Guest && inRoom) NetLink::Get().SendSeat(NetSeat{-1, on ? 1 : 0});
}

void NetSim::PressStart() {
    if (IsHost() && inRoom && AllReady()) StartMatch();
}

void NetSim::BackToRoom() {
    if (!IsHost() || inRoom || !world) return;
    EnterRoom();
    SendRoster();
    Log::Info("NET room: back to the room (rematch)");
}

void NetSim::EnterRoom() {
    // Used by host and guest alike. On a guest the list of guests is empty, so the loop at the end
    // does nothing there.
    roomRequested = autoReadySent = false;
    inRoom = true;
    playing = false;
    if (MatchManager* m = match.Get()) m->ShowRoom();
    GameTime::SetNudge(1.0f);
    GameTime::Apply();
    // Ready holds for one match only; a rematch needs a new yes from each guest.
    for (auto& [id, g] : guests)
        g.ready = false;
}

void NetSim::StartMatch() {
    inRoom = false;
    // Leaps 2 seconds of ticks so that inputs still under way from the last match fall behind:
    // after 1000 the new match starts at 1240, and OnInputs drops a pad for tick 1006.
    tick += 240;
    for (auto& [id, g] : guests) {
        ClearPads(g);
        g.late = 0;
    }
    std::fill(lastPads.begin(), lastPads.end(), NetPad{});
    Sim::Authority = true;
    Sim::Tick = tick;
    MatchManager* m = match.Get();
    if (m && TestMatchSeconds > 0.0f) m->matchSeconds = TestMatchSeconds;
    if (m) m->NewMatch();
    playing = true;
    if (m && TestLead) {
        // After NewMatch, so that the test score is put on top of a fresh match instead of being
        // reset with it.
        MatchManager::State s = m->Save();
        s.blue = 1;
        m->Load(s);
    }
    SendRoster();
    const int guestCount = static_cast<int>(guests.size());
    Log::Infof("NET room: START ({} guest(s), {} bot(s))", guestCount, SeatCount() - guestCount - 1);
}

// The name and seat are copied first because erasing the entry ends them. With slotGuest null,
// HostTick reads the seat's bot from the next tick on.
void NetSim::OnGuestLeft(int id) {
    const auto it = guests.find(id);
    if (it == guests.end()) return;
    const std::string name = it->second.name;
    const int seat = it->second.slot;
    if (static_cast<size_t>(seat) < slotGuest.size()) slotGuest[static_cast<size_t>(seat)] = nullptr;
    guests.erase(it);
    Log::Info("NET host: " + name + " left, a bot drives " + CarName(seat) + " now");
    RefreshLooks();
    SendRoster();
    // A quick room that is empty again starts its search anew with the full time, not with what
    // was left when the guest came.
    if (Searching()) {
        searchStart = Now();
        mergeAt = searchStart + QuickMergeEvery;
    }
}

void NetSim::HostRoomUpdate() {
    if (roomRequested) {
        roomRequested = false;
        BackToRoom();
    }
    // The room must stay ready for the whole delay: with 3 seconds and all ready at 10.0 it starts
    // from 13.0 on, and one guest taking it back restarts the count.
    if (TestStartAfter >= 0.0f && inRoom && !quick && !guests.empty()) {
        if (!AllReady()) {
            allReadySince = -1.0;
        } else if (allReadySince < 0.0) {
            allReadySince = Now();
        } else if (Now() - allReadySince >= TestStartAfter) {
            allReadySince = -1.0;
            Log::Info("NET test: START by -netstart");
            PressStart();
        }
    }
    if (!Searching()) return;
    if (Now() - searchStart > QuickSearchSeconds) {
        BackToLobby("label_st_no_players", "nobody came in 60 s");
        return;
    }
    // merging keeps a second query from starting while the first has not answered, even if the
    // interval has passed.
    if (NetLink::Get().Online() && !merging && Now() > mergeAt) {
        mergeAt = Now() + QuickMergeEvery;
        StartMerge();
    }
}

void NetSim::StartMerge() {
    merging = true;
    // The answer may come after this component is gone, so the callbacks hold a handle and ask it
    // again instead of keeping this.
    Handle<NetSim> self(this);
    OnlineLobby::Instance().FindOlderQuick(teamSize, [self](const std::optional<std::string>& code) {
        NetSim* sim = self.Get();
        if (!sim) return;
        sim->merging = false;
        // Asked again because a guest may have joined, or the session ended, while the query ran;
        // the own room must then not be given up.
        if (!code || !sim->Searching()) return;
        Log::Info("NET quick: another player is searching too (room " + *code + "), joining their game");
        // From here the own room is gone, so a failed join can only lead back to the lobby.
        sim->StopNet("joining another quick game");
        OnlineLobby::Instance().JoinCode(*code, [self](bool ok, const std::string& hostId) {
            NetSim* again = self.Get();
            if (ok && again) {
                again->BeginGuest(hostId, true);
                return;
            }
            OnlineScreen::LastMessage = "label_st_failed";
            GameFlow::QuitToLobby();
        });
    });
}

// ---------------------------------------------------------------------------------------------------
// Frames and ticks

void NetSim::Update() {
    if (role == Role::Host) HostRoomUpdate();
    if (role == Role::Guest) GuestArenaWait();
}

void NetSim::LateUpdate() {
    if (role == Role::Host) FlushRoster();
    if (role == Role::Guest) GuestSendInputs();
}

void NetSim::FixedUpdate() {
    StepOnce(Time::fixedDeltaTime);
}

void NetSim::StepOnce(float dt) {
    // One tick is 1/120 s on both ends; another step length would make the same pads give
    // different motion. The small tolerance allows for float rounding.
    if (world && std::fabs(dt - 1.0f / 120.0f) > 1e-7f) {
        Log::Warningf("NET: the physics step was {:.2f} ms (slow motion?), back to 1/120 s", dt * 1000.0f);
        GameTime::SetSlow(1.0f);
        GameTime::Apply();
    }
    if (role == Role::Guest && world)
        GuestTick();
    else if (role == Role::Host && playing)
        HostTick();
}

void NetSim::HostTick() {
    if (!world) return;
    const int t = tick;
    const size_t e = static_cast<size_t>(t & Mask);
    // Saved before this tick's step, so a state shows the start of tick t. lastPads still holds
    // the pads of tick t - 1 here.
    if (t % NetProtocol::StateEvery == 0 && !guests.empty()) {
        world->Save(scratch, t);
        // The world is encoded once for all guests; only the lead in the packet is the guest's
        // own.
        const std::vector<uint8_t> body = NetCodec::StateBody(bodyWriter, scratch);
        for (const auto& [id, g] : guests) {
            const std::vector<uint8_t> packet = NetCodec::StatePacket(writer, body, lastPads, g.lead);
            NetLink::Get().SendState(id, packet);
            if (!firstStateLogged) {
                firstStateLogged = true;
                Log::Infof("NET state packet {} bytes for {} cars (limits: LAN 1282, relay 1170)",
                           packet.size(), SeatCount());
            }
        }
        counters.StatesSent += 1;
    }
    for (int i = 0; i < SeatCount(); ++i) {
        const size_t k = static_cast<size_t>(i);
        NetPad pad;
        if (i == mySlot) {
            // The input is a component on the car; it reads as gone with it.
            if (local && localComponent) pad = NetPad::From(local->Read());
            myPads[e] = pad;
        } else if (Guest* g = slotGuest[k]) {
            // The ring slot counts only if it was filled for this very tick. Otherwise the last
            // pad is held, so a lost or late packet keeps the car doing what it did.
            if (g->padTick[e] == t) {
                pad = g->pads[e];
                g->last = pad;
            } else {
                pad = g->last;
                g->late += 1;
                counters.LateInputs += 1;
            }
        } else if (BotCarInput* bot = slotBot[k].Get()) {
            pad = NetPad::From(bot->Read());
        }
        // The host also drives with the quantised pad, its own and the bots' included, because
        // that is the form guests receive and replay with.
        lastPads[k] = pad;
        slotIn[k]->c = pad.Controls();
    }
    Sim::Tick = t;
    world->Step(Sim::Dt);
    tick = t + 1;
    LogLine();
}

// Each packet repeats older pads, newest first. With newest 105, ten pads and the host at tick
// 100, ticks 105 to 100 are stored and 99 to 96 are dropped as past.
void NetSim::OnInputs(int id, const std::vector<uint8_t>& data) {
    const auto it = guests.find(id);
    if (it == guests.end()) return;
    Guest& g = it->second;
    NetReader r(data);
    // Kept in 64 bits, since the tick is whatever the peer sent and subtracting from it could
    // overflow an int.
    const int64_t newest = r.I32();
    const int count = r.U8();
    // Shorter than its header: nothing in it can be read.
    if (r.Failed()) return;
    const int64_t now = tick;
    for (int k = 0; k < count && r.Left() >= NetPad::Size; ++k) {
        const NetPad pad = r.Pad().Canonical();
        const int64_t t = newest - k;
        // A pad a whole ring or more ahead would land on a slot still needed for a nearer tick.
        if (t < now || t >= now + Ring) continue;
        const size_t e = static_cast<size_t>(t & Mask);
        g.pads[e] = pad;
        g.padTick[e] = static_cast<int>(t);
    }
    // Taken from the newest tick even if its pad was refused, so a guest that is far too late or
    // too early still learns by how much.
    g.lead = static_cast<int>(std::clamp<int64_t>(newest - now, -32768, 32767));
    inputLead = g.lead;
}

// Writes at most one line a second, though it is called on each tick that runs.
void NetSim::LogLine() {
    const double now = Now();
    if (now < logAt) return;
    logAt = now + 1.0;
    if (role == Role::Host) {
        std::string each;
        for (const auto& [id, g] : guests)
            each += fmt::format("  [{} slot {}: +{} early, late {}]", g.name, g.slot, g.lead, g.late);
        Log::Infof("NET host tick {}  states sent {}  guests {}  guest inputs {:+d} ticks early  late {}{}",
                   tick, counters.StatesSent, guests.size(), inputLead, counters.LateInputs, each);
        return;
    }
    Log::Info(fmt::format("NET guest tick {}  ping {:.0f} ms  states in {} used {}  right {}  ", tick,
                          rttTicks * 1000.0f / 120.0f, counters.StatesArrived, counters.StatesReceived,
                          counters.Right) +
              fmt::format("rollbacks {} (host input {}, world {}: {})  replayed {} ticks (max {:.2f} ms)  ",
                          counters.Rollbacks, counters.ByHostInput, counters.ByWorld, lastWhy,
                          counters.ReplayedTicks, counters.ReplayMsMax) +
              fmt::format("correction max {:.1f} cm (worst {:.1f})  lead {:+d}  x{:.2f}",
                          counters.CorrMax * 100.0f, counters.CorrWorst * 100.0f, inputLead,
                          GameTime::Nudge()));
    // The largest correction starts afresh for the next line, while CorrWorst goes on until the
    // next Setup.
    counters.CorrMax = 0.0f;
}

// ---------------------------------------------------------------------------------------------------
// Guest side: prediction, rollback, resync and smoothing

bool NetSim::Close(const NetPad& a, const NetPad& b) {
    // Subtracts as int, because the distance between two signed bytes can reach 255. Buttons get
    // no tolerance: one differing bit is a different input.
    auto near = [](int8_t x, int8_t y) {
        return std::abs(static_cast<int>(x) - static_cast<int>(y)) <= PadTol;
    };
    return a.buttons == b.buttons && near(a.throttle, b.throttle) && near(a.steer, b.steer) &&
           near(a.pitch, b.pitch) && near(a.roll, b.roll) && near(a.dodgeX, b.dodgeX) &&
           near(a.dodgeY, b.dodgeY);
}

// The slot may since hold a later tick, so the stored tick is compared; null means there is no
// prediction left to check against.
const SimWorld::State* NetSim::Saved(int t) const {
    if (history.empty() || t < 0) return nullptr;
    const SimWorld::State& s = history[static_cast<size_t>(t & Mask)];
    return s.tick == t ? &s : nullptr;
}

std::vector<NetSmooth*> NetSim::Smoothing() const {
    std::vector<NetSmooth*> out;
    for (const Handle<NetSmooth>& h : smooth)
        if (NetSmooth* s = h.Get()) out.push_back(s);
    return out;
}

// Only stores the newest state; it is read on a guest tick. Two that arrive before that tick leave
// just the later one, which replaces the earlier completely.
void NetSim::OnState(const std::vector<uint8_t>& data) {
    const int t = NetCodec::PacketTick(data);
    counters.StatesArrived += 1;
    // Older and repeated states are dropped, and so are ticks no honest host reaches: a jump ahead of
    // one could overflow.
    if (t < 0 || t > MaxTick || t <= pendingTick) return;
    pending = data;
    pendingTick = t;
}

void NetSim::HitchWatch() {
    // Several ticks can run in one frame; only the first measures, or the short time between ticks
    // would be taken for a frame.
    if (frameSeen == Time::frameCount) return;
    const double now = Now();
    if (frameSeen >= 0 && now - frameReal > HitchSeconds) hitchReal = now;
    frameReal = now;
    frameSeen = Time::frameCount;
}

// Own pads come from the record by tick, those of the others are assumed to stay as the host last
// reported. What was used is noted so that ApplyState can tell later whether the assumption held.
void NetSim::GuestPads(int t) {
    const size_t e = static_cast<size_t>(t & Mask);
    std::vector<NetPad>& used = usedPads[e];
    for (int i = 0; i < SeatCount(); ++i) {
        const size_t k = static_cast<size_t>(i);
        const NetPad pad = i == mySlot ? myPads[e] : lastPads[k];
        used[k] = pad;
        slotIn[k]->c = pad.Controls();
    }
}

// Order matters: a waiting state is applied first, since it may move tick; then the world is
// saved, the input recorded and the step run.
void NetSim::GuestTick() {
    HitchWatch();
    if (inRoom) return;
    // At most one state a frame, so a slow frame that runs many ticks does not add a replay to
    // each of them.
    if (!pending.empty() && appliedFrame != Time::frameCount) {
        appliedFrame = Time::frameCount;
        ApplyState();
    }
    if (needSync || !world) return;
    const int t = tick;
    // Saved before the step, like the host's state, so that both describe the start of the same
    // tick and can be compared.
    world->Save(history[static_cast<size_t>(t & Mask)], t);
    myPads[static_cast<size_t>(t & Mask)] = local ? NetPad::From(local->Read()) : NetPad{};
    GuestPads(t);
    Sim::Tick = t;
    world->Step(Sim::Dt);
    tick = t + 1;
    GameTime::SetNudge(NetResync::Nudge(inputLead));
    LogLine();
}

void NetSim::TestHitch() {
    if (TestHitchEvery <= 0.0f) return;
    const double now = Time::unscaledTimeAsDouble;
    if (now <= testHitchAt) return;
    // The first call only sets the time, so no hitch falls on the very start.
    if (testHitchAt > 0.0) {
        Log::Info("NET test: guest hitch 300 ms");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    testHitchAt = now + TestHitchEvery;
}

void NetSim::GuestSendInputs() {
    if (role != Role::Guest || !world || tick == 0 || inRoom || needSync) return;
    NetLink& link = NetLink::Get();
    if (!link.GuestConnected()) return;
    TestHitch();
    // The newest recorded pad is tick - 1, as tick itself has not run. At tick 500 the packet
    // covers 499 down to 490; at tick 3 only three pads exist.
    const int count = std::min(tick, NetProtocol::InputRedundancy);
    link.SendInputs(NetCodec::InputPacket(writer, tick - 1, myPads, count));
}

std::string NetSim::WorldReason(const SimWorld::Diff& d) {
    // Names the first limit that was passed, in this order. It is meant for a difference already
    // found too large, so what remains at the end is the spin.
    if (!d.what.empty()) return d.what;
    if (d.pos > PosTol) return fmt::format("pos {:.1f} cm", d.pos * 100.0f);
    if (d.rot > RotTol) return fmt::format("rot {:.1f} deg", d.rot);
    if (d.vel > VelTol) return fmt::format("vel {:.1f} cm/s", d.vel * 100.0f);
    return fmt::format("spin {:.2f} rad/s", d.spin);
}

// Takes over one host state: read it, decide on the clock, report news, then either keep the
// prediction or replay from the state's tick.
void NetSim::ApplyState() {
    const int before = tick;
    const std::vector<uint8_t> data = std::move(pending);
    // Moving from a vector does not promise to leave it empty, and GuestTick uses emptiness to see
    // whether a state waits.
    pending.clear();
    // Read into a local, so that a refused packet leaves the lead used for the clock untouched.
    int lead = inputLead;
    // A malformed state is refused whole (the codec says why) and changes nothing.
    if (!NetCodec::ReadStatePacket(data, incoming, incomingPads, lead)) return;
    inputLead = lead;
    counters.StatesReceived += 1;
    const int from = static_cast<int>(incoming.tick);

    NetResync::Input in;
    in.tick = before;
    in.from = from;
    in.inputLead = inputLead;
    in.rttTicks = rttTicks;
    in.jumpedAt = jumpedAt;
    in.sinceHitch = static_cast<float>(Now() - hitchReal);
    in.needSync = needSync;
    in.statesReceived = counters.StatesReceived;
    const NetResync::Decision d = NetResync::Decide(in);
    rttTicks = d.rttTicks;
    if (d.Resync()) {
        Log::Infof("NET guest: {} at host tick {}, running {} ticks ahead (ping {:.0f} ms)",
                   NetResync::Reason(d.kind, inputLead), from, d.ahead, rttTicks * 1000.0f / 120.0f);
        needSync = false;
        // Later ticks count from the new place at once. FillSkipped only acts on a jump forward;
        // after a step back its range is empty.
        tick = from + d.ahead;
        jumpedAt = tick;
        NetResync::FillSkipped(myPads, before, tick);
    }

    GoalNews(incoming);

    const std::vector<NetPad>& assumed = usedPads[static_cast<size_t>(from & Mask)];
    bool padsAlike = true;
    for (int i = 0; i < SeatCount(); ++i) {
        const size_t k = static_cast<size_t>(i);
        // The own seat is left out: its pads are known here, and a gap between them and the host's
        // shows up in the world comparison.
        if (i != mySlot) padsAlike = padsAlike && Close(incomingPads[k], assumed[k]);
        lastPads[k] = incomingPads[k];
    }

    if (!d.Resync())
        if (const SimWorld::State* predicted = Saved(from)) {
            const SimWorld::Diff diff = world->Compare(*predicted, incoming, 1e-4f);
            const bool within = diff.Within(PosTol, RotTol, VelTol);
            // Both must match. If the world agrees but another player's pad has changed, the ticks
            // after the state were still predicted with the old pad and need a replay.
            if (within && padsAlike) {
                counters.Right += 1;
                MatchNews(incoming.match);
                return;
            }
            if (within) {
                counters.ByHostInput += 1;
                lastWhy = "host input";
            } else {
                counters.ByWorld += 1;
                lastWhy = WorldReason(diff);
            }
        }
    // Also reached when no saved prediction exists for the tick. After a resync the distance is no
    // prediction error, so the looks snap instead of fading.
    Rollback(incoming, from, !d.Resync());
    MatchNews(incoming.match);
}

// Loads the host's state and steps back up to the present: from 100 with tick 112, twelve ticks
// run again. tick itself does not change, and smoothing is told before and after so that it can
// hide the shift.
void NetSim::Rollback(const SimWorld::State& s, int from, bool smoothIt) {
    if (!world) return;
    const auto started = std::chrono::steady_clock::now();
    for (const Handle<NetSmooth>& n : smooth)
        if (n) n->Before();
    world->Load(s);
    const bool autoStep = Physics::AutoSimulation();
    // The loop steps physics itself after each world step, so automatic stepping is held off and
    // then put back as it was.
    Physics::SetAutoSimulation(false);
    Sim::Replaying = true;
    for (int t = from; t < tick; ++t) {
        // Overwrites the wrong predictions, so the next state is compared with the corrected
        // history.
        world->Save(history[static_cast<size_t>(t & Mask)], t);
        GuestPads(t);
        Sim::Tick = t;
        world->Step(Sim::Dt);
        Physics::Simulate(Sim::Dt);
    }
    Sim::Replaying = false;
    Physics::SetAutoSimulation(autoStep);
    counters.Rollbacks += 1;
    counters.ReplayedTicks += tick - from;
    const float ms =
        std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - started).count();
    counters.ReplayMsMax = std::max(counters.ReplayMsMax, ms);
    for (const Handle<NetSmooth>& h : smooth) {
        NetSmooth* n = h.Get();
        if (!n) continue;
        if (!smoothIt) {
            n->Snap();
            continue;
        }
        n->After();
        // A larger error is not counted as a correction, so one teleport does not hide the usual
        // figures.
        if (n->LastError() <= NetSmooth::SnapDistance) {
            counters.CorrMax = std::max(counters.CorrMax, n->LastError());
            counters.CorrWorst = std::max(counters.CorrWorst, n->LastError());
        }
    }
}

// Raises goals from the host's score rather than from the prediction, so a replay cannot raise one
// again. The first state only records: joining at 2:1 brings no goal event. One state raises at
// most one goal, and Blue is checked first.
void NetSim::GoalNews(const SimWorld::State& s) {
    const MatchManager::State& m = s.match;
    if (scoreKnown) {
        const Vector3 at = s.blast.active ? s.blast.origin : s.ball.pos;
        if (m.blue > lastBlue)
            GameEvents::RaiseGoal("Blue", at);
        else if (m.orange > lastOrange)
            GameEvents::RaiseGoal("Orange", at);
    }
    lastBlue = m.blue;
    lastOrange = m.orange;
    scoreKnown = true;
}

// Reacts to the change, not the condition: a match that stays Ended over many states is told once.
// What the first state shows counts as known.
void NetSim::MatchNews(const MatchManager::State& m) {
    MatchManager* rules = match.Get();
    if (newsKnown && rules) {
        if (m.overtime && !newsOvertime) rules->TellOvertime();
        if (m.phase == MatchManager::Phase::Ended && newsPhase != MatchManager::Phase::Ended)
            rules->TellEnd();
    }
    newsOvertime = m.overtime;
    newsPhase = m.phase;
    newsKnown = true;
}

void NetSim::SmoothOn() {
    // Removes an earlier set first, so that no car keeps two smoothing components.
    SmoothOff();
    if (!world) return;
    for (const Handle<CarController>& c : world->Cars())
        if (CarController* car = c.Get()) smooth.emplace_back(NetSmooth::On(*car, CarFade));
    if (BallController* b = world->Ball()) smooth.emplace_back(NetSmooth::On(*b, BallFade));
}

void NetSim::SmoothSnap() {
    for (const Handle<NetSmooth>& n : smooth)
        if (n) n->Snap();
}

void NetSim::SmoothOff() {
    // Only components that still exist are destroyed; the handles of the others are just dropped
    // by the clear.
    for (NetSmooth* n : Smoothing())
        GameObject::Destroy(n);
    smooth.clear();
}
