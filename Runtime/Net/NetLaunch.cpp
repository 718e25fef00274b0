/*
 * Turns launch arguments and extras into a running network session. Read sets static test switches
 * as it parses and returns the launch itself as a Wish; Boot copies that onto a persistent
 * component and loads the arena if the active scene does not fit. Update then waits for active
 * match rules and calls Begin once, which starts NetSim directly or, for a quick match, through
 * the lobby's callbacks. ResetStatics has to run before Read, or it would wipe what Read set.
 */
#include "Runtime/Net/NetLaunch.h"

#include "Engine/Core/Application.h"
#include "Engine/Core/GameObject.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/Time.h"
#include "Engine/Core/Trim.h"
#include "Runtime/Match/GameFlow.h"
#include "Runtime/Match/LaunchMode.h"
#include "Runtime/Match/MatchManager.h"
#include "Runtime/Net/NetLink.h"
#include "Runtime/Net/NetSim.h"
#include "Runtime/Net/OnlineLobby.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {
/// Test aids, kept where they still test something: a loss above all or below none means nothing,
/// a hitch more often than this freezes the guest, a ping beyond this never connects.
constexpr float ShortestHitchEvery = 1.0f;
constexpr int LongestPingMs = 10000;

// The whole text must be one finite number: "0.5" gives 0.5, while "", " 0.5" and "0.5s" give
// nothing. The isfinite check is there because from_chars accepts "inf" and "nan".
std::optional<float> Float(const std::string& text) {
    float v = 0.0f;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, v, std::chars_format::general);
    if (text.empty() || error != std::errc() || stop != end || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<int> Whole(const std::string& text) {
    int v = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, v);
    if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
    return v;
}

// Text that is no number leaves the switch as it was. Zero or less turns it off, and 0.25 is
// raised to 1.
void SetHitch(const std::string& text) {
    if (const std::optional<float> v = Float(text))
        NetSim::TestHitchEvery = *v > 0.0f ? std::max(*v, ShortestHitchEvery) : 0.0f;
}
} // namespace

void NetLaunch::ResetStatics() {
    NetSim::ResetStatics();
    NetLink::FakePingMs = 0;
    NetLink::FakeLoss = 0.0f;
}

// Extras are applied after the arguments, so a readable "nethitch" extra replaces the argument's
// value, while the flag extras can switch something on but not off.
NetLaunch::Wish NetLaunch::Read(const std::vector<std::string>& args, const ReadExtra& extra) {
    Wish wish;
    bool teams2 = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Options without a value are tested before the !hasValue branch, so they work as the last
        // argument; the branches after it can take args[++i] without a bounds check.
        const bool hasValue = i + 1 < args.size();
        if (a == "-nethost") {
            wish.host = true;
        } else if (a == "-netquick") {
            wish.quick = true;
        } else if (a == "-teams2") {
            teams2 = true;
        } else if (a == "-netbot") {
            NetSim::BotDrives = true;
        } else if (a == "-netauto") {
            NetSim::AutoStart = true;
        } else if (a == "-netready") {
            NetSim::AutoReady = true;
        } else if (a == "-netlead") {
            NetSim::TestLead = true;
        } else if (!hasValue) {
            // An option at the end without its value is ignored.
        } else if (a == "-netjoin") {
            // The ++i uses the value up: in "-netjoin -nethost" the address is "-nethost" and host
            // stays false. A blank address trims to "", which Boot takes as no join.
            wish.join = Trim(args[++i]);
        } else if (a == "-netstart") {
            // Unreadable or negative text sets 0 here, whereas an unreadable ping or loss below
            // keeps the earlier setting.
            NetSim::TestStartAfter = std::max(0.0f, Float(args[++i]).value_or(0.0f));
        } else if (a == "-netmatch") {
            NetSim::TestMatchSeconds = std::max(0.0f, Float(args[++i]).value_or(0.0f));
        } else if (a == "-netsit") {
            NetSim::TestSitTeam = args[++i];
        } else if (a == "-netping") {
            if (const std::optional<int> ms = Whole(args[++i]))
                NetLink::FakePingMs = std::clamp(*ms, 0, LongestPingMs);
        } else if (a == "-netloss") {
            if (const std::optional<float> f = Float(args[++i]))
                NetLink::FakeLoss = std::clamp(*f, 0.0f, 1.0f);
        } else if (a == "-nethitch") {
            SetHitch(args[++i]);
        } else if (a == "-extra" || a == "-seconds" || a == "-screenshot" || a == "--lobby" ||
                   a == "--profile") {
            // Another part's option: its value is no option of ours.
            ++i;
        }
    }
    const std::string net = extra("net").value_or("");
    if (net == "host") wish.host = true;
    if (net == "quick") wish.quick = true;
    // Only an address given with the extra replaces the argument's.
    if (net == "join")
        if (const std::string ip = Trim(extra("ip").value_or("")); !ip.empty()) wish.join = ip;
    if (extra("netbot") == "1") NetSim::BotDrives = true;
    if (extra("netauto") == "1") NetSim::AutoStart = true;
    if (extra("netready") == "1") NetSim::AutoReady = true;
    if (const std::optional<std::string> hitch = extra("nethitch")) SetHitch(*hitch);
    // The condition is the whole "or", since ?: binds weaker than ||.
    wish.teams = teams2 || extra("teams") == "2" ? 2 : 1;
    return wish;
}

void NetLaunch::Boot() {
    const Wish wish = Read(Application::CommandLine(), &LaunchMode::ReadExtra);
    int teams = wish.teams;
    // Quick wins over host, and host over join, when several are asked for.
    if (wish.quick) {
        NetLaunch& l = Make();
        l.quick = true;
        l.quickTeams = teams;
        Log::Infof("LAUNCH net quick {}v{} (online)", teams, teams);
    } else if (wish.host || !wish.join.empty()) {
        NetLaunch& l = Make();
        l.join = wish.join;
        l.host = wish.host;
        if (wish.host) {
            Log::Info("LAUNCH net host");
        } else {
            Log::Info("LAUNCH net join " + wish.join);
            // A guest follows the host's room; its welcome loads a 2v2 arena when needed.
            teams = 1;
        }
    } else {
        return;
    }
    const Scene* scene = SceneManager::ActiveScene();
    const MatchManager* rules = SceneManager::FindObjectOfType<MatchManager>();
    // A game that opens in the arena has it at 1v1: a 2v2 room needs the 2v2 arena. A guest takes
    // whatever its host's welcome asks for.
    const bool otherSize = (wish.host || wish.quick) && rules && rules->TeamSize() != teams;
    // An arena without active rules is the lobby's stripped backdrop, never one to play in.
    if (!scene || scene->Name() != GameFlow::ArenaScene || !rules || otherSize)
        GameFlow::LoadArena(GameFlow::Mode::OneVsBot, teams);
}

// The fields are set after the component exists, which is early enough: Begin reads them no sooner
// than the frame after Update first sees the rules.
void NetLaunch::HostOnlineInArena(bool quickRoom) {
    NetLaunch& l = Make();
    l.host = true;
    l.online = true;
    l.quickHost = quickRoom;
}

NetLaunch& NetLaunch::Make() {
    GameObject* go = GameObject::Create("NET_LAUNCH");
    GameObject::DontDestroyOnLoad(go);
    return *go->AddComponent<NetLaunch>();
}

void NetLaunch::Update() {
    if (begun) return;
    if (foundFrame < 0) {
        // Only active match rules count: a menu backdrop's stripped arena keeps inactive ones.
        if (SceneManager::FindObjectOfType<MatchManager>()) foundFrame = Time::frameCount;
        return;
    }
    // Rules first seen in frame 40 let Begin run in frame 41 at the earliest.
    if (Time::frameCount <= foundFrame) return;
    // Set before the call so Begin runs once; after a quick launch the object lives on and Update
    // keeps being called.
    begun = true;
    Begin();
}

void NetLaunch::Begin() {
    Application::screenNeverSleeps = true;
    if (quick) {
        RunQuick();
        return;
    }
    NetSim& sim = NetSim::Ensure();
    if (host)
        sim.BeginHost(online, quickHost);
    else
        sim.BeginGuest(join, false);
    // Reached by direct hosting and joining alone. The quick path returns earlier because its
    // login callback still needs this component.
    GameObject::Destroy(&gameObject());
}

void NetLaunch::RunQuick() {
    OnlineLobby& lobby = OnlineLobby::Instance();
    Log::Info("NET online: " + lobby.Status());
    // The login answer may come after this component is gone, so the callback holds a Handle and
    // ends quietly when Get gives null.
    Handle<NetLaunch> self(this);
    lobby.Login([self](bool ok) {
        NetLaunch* l = self.Get();
        if (!l) return;
        OnlineLobby& lobby = OnlineLobby::Instance();
        if (!ok) {
            Log::Warning("NET online: sign-in failed: " + lobby.Status());
            return;
        }
        // The second callback captures nothing: role and host come as arguments, so it works even
        // if the component has gone by then.
        lobby.Quick(l->quickTeams, [](bool found, bool hosting, const std::string& hostOrCode) {
            if (!found) {
                Log::Warning("NET online: quick failed: " + OnlineLobby::Instance().Status());
                return;
            }
            NetSim& sim = NetSim::Ensure();
            if (hosting)
                sim.BeginHost(true, true);
            else
                sim.BeginGuest(hostOrCode, true);
        });
    });
}
