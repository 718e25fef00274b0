#pragma once
#include "Server/LobbyStore.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

/// What vorbund-lobbyd does with each request, apart from the network: sign-in by device, lobbies,
/// search, join, leave, the rendezvous for match sockets, and liveness (a connection that goes takes
/// its lobbies and memberships with it). Each request gets exactly one reply. Every field a client
/// sends is checked before it reaches the store, and one connection may hold only so much.
class LobbyService {
public:
    static constexpr int MaxOwnedLobbies = 4;
    static constexpr int MaxJoinedLobbies = 4;
    static constexpr int MaxRegistrations = 4;
    /// sustained requests per second per connection, and the burst above it
    static constexpr double RequestsPerSecond = 50.0;
    static constexpr double RequestBurst = 100.0;
    /// unreadable requests a connection may send before it is dropped
    static constexpr int MaxBadRequests = 20;
    /// how long a continuance token may be redeemed (s)
    static constexpr double ContinuanceSeconds = 60.0;

    explicit LobbyService(LobbyStore& store);
    /// Whether each connection is held to RequestsPerSecond (off only to measure the service).
    bool rateLimited = true;

    /// A new connection from that address (the address the rendezvous hands out for it).
    void Connected(std::uint32_t connection, std::string address);
    /// The reply to one request's text; an unknown connection is treated as new from "".
    nlohmann::json HandleText(std::uint32_t connection, std::string_view text);
    nlohmann::json Handle(std::uint32_t connection, const nlohmann::json& request);
    /// The connection went: its lobbies end, its memberships and registrations are dropped.
    void Disconnected(std::uint32_t connection);
    /// The connection has sent too much that does not read and should be dropped.
    bool ShouldDrop(std::uint32_t connection) const;
    int Connections() const { return static_cast<int>(sessions.size()); }
    LobbyStore& Store() { return store; }

private:
    using Clock = std::chrono::steady_clock;
    struct Session {
        std::string address;
        std::string user;
        std::string continuance;
        std::string continuanceDevice;
        Clock::time_point continuanceUntil;
        std::set<std::string> owned;
        std::set<std::string> joined;
        /// socket name → the endpoint this connection registered for it
        std::map<std::string, std::string> registered;
        double tokens = RequestBurst;
        Clock::time_point refilled = Clock::now();
        int bad = 0;
    };

    bool TakeToken(Session& s);
    OnlineResult Dispatch(Session& s, const std::string& op, const nlohmann::json& in, nlohmann::json& out);
    OnlineResult Login(Session& s, const nlohmann::json& in, nlohmann::json& out);
    OnlineResult CreateUser(Session& s, const nlohmann::json& in, nlohmann::json& out);
    OnlineResult CreateLobby(Session& s, const nlohmann::json& in, nlohmann::json& out);
    OnlineResult UpdateLobby(Session& s, const nlohmann::json& in);
    OnlineResult Search(const nlohmann::json& in, nlohmann::json& out);
    OnlineResult Join(Session& s, const nlohmann::json& in, nlohmann::json& out);
    OnlineResult Leave(Session& s, const nlohmann::json& in);
    OnlineResult Destroy(Session& s, const nlohmann::json& in);
    OnlineResult Register(Session& s, const nlohmann::json& in);
    OnlineResult Unregister(Session& s, const nlohmann::json& in);
    OnlineResult Resolve(const nlohmann::json& in, nlohmann::json& out);

    LobbyStore& store;
    std::map<std::uint32_t, Session> sessions;
};
