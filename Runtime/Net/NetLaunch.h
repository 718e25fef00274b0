#pragma once
#include "Engine/Core/Component.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

/// Online play straight from the launch options and extras: hosting or joining on the local network,
/// an online quick match, and the network test switches of NetSim and NetLink. Boot reads them once;
/// when a network launch is wanted it puts this component on the persistent object "NET_LAUNCH",
/// which begins the session a frame after the arena's rules stand.
class NetLaunch : public Component {
public:
    /// What the options ask for, before anything is started.
    struct Wish {
        /// LAN address to join; "" for none
        std::string join;
        bool host = false;
        bool quick = false;
        /// 1 or 2
        int teams = 1;
    };
    using ReadExtra = std::function<std::optional<std::string>(const std::string& key)>;

    /// Sets the test switches of NetSim and NetLink from the arguments and extras and returns the
    /// launch they ask for. Values are the next argument and never count as options themselves.
    static Wish Read(const std::vector<std::string>& args, const ReadExtra& extra);
    /// Start-up hook after the first scene: Read, then the launch (an arena load when needed).
    static void Boot();
    /// Start-up hook before the first scene: every online test switch off, NetSim's and NetLink's.
    static void ResetStatics();
    /// The lobby's way to open an online room once the arena it loaded stands.
    static void HostOnlineInArena(bool quickRoom);

    // Launch, in field order
    std::string join;
    bool host = false;
    bool quick = false;
    int quickTeams = 1;
    bool online = false;
    bool quickHost = false;

    void Update() override;

private:
    static NetLaunch& Make();
    void Begin();
    void RunQuick();

    /// rendered frame in which the arena's match rules were first seen; -1 before
    int foundFrame = -1;
    bool begun = false;
};
