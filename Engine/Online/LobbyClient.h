#pragma once
#include "Engine/Online/LobbyRecord.h"
#include "Engine/Online/OnlineResult.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;

/// The game's connection to the lobby service (vorbund-lobbyd): one ENet connection, requests that
/// each complete exactly once, on the main thread, from Poll (once per frame), with a time-out when the
/// server does not answer. Nothing completes inside the call that made the request. The lobby service
/// and the match link's rendezvous share one client, so they share one sign-in.
class LobbyClient {
public:
    using Done = std::function<void(OnlineResult)>;
    using Reply = std::function<void(OnlineResult, const nlohmann::json& reply)>;

    struct Query {
        std::string bucket;
        /// attributes that must equal these strings
        std::map<std::string, std::string> equals;
        int minFreeSlots = 0;
        int maxResults = 10;
    };

    /// The client of the game, polled by the frame hook that Boot adds.
    static LobbyClient& Shared();
    /// Start-up hook: polls every live client once per frame, at the start of the frame.
    static void Boot();
    /// Polls every live client (the frame hook; tests between frames).
    static void PollAll();

    /// The server named by "--lobby HOST:PORT" or $VORBUND_LOBBY; false, with a warning, for a text
    /// that is no endpoint.
    static bool ConfigureServer(const std::string& endpoint);
    /// Whether a server was named; without one the client looks on 127.0.0.1 at the default port.
    static bool ServerConfigured();
    /// Starts a lobby server inside the game on 127.0.0.1, trying the given port first; returns the port
    /// it listens on, 0 when it could not start. Set at start-up by the game; empty means no embedding.
    static inline std::function<std::uint16_t(std::uint16_t port)> StartEmbedded;

    LobbyClient();
    ~LobbyClient();
    LobbyClient(const LobbyClient&) = delete;
    LobbyClient& operator=(const LobbyClient&) = delete;

    /// Why the client cannot work (ENet would not start); "" when it can.
    const std::string& StartError();
    void SetServer(const std::string& host, std::uint16_t port);
    /// A server was named for this client (by SetServer, the launch option or the environment).
    bool ServerGiven() const { return serverGiven; }
    std::string ServerText() const;
    /// Whether this client may start the embedded server when its server does not answer.
    bool allowEmbedded = true;
    /// How long a connection attempt may take (s).
    double connectSeconds = 1.5;
    /// How long a sent request may wait for its answer (s).
    double requestSeconds = 5.0;
    /// Most requests in flight at once; more complete with LimitExceeded.
    static constexpr int MaxPending = 64;

    // The service's operations. Each completes once, from Poll.
    void Login(const std::string& deviceId, const std::string& displayName,
               std::function<void(OnlineResult, const std::string& userId, const std::string& continuance)> done);
    void CreateUser(const std::string& continuance,
                    std::function<void(OnlineResult, const std::string& userId)> done);
    void CreateLobby(const std::string& bucket, int maxMembers,
                     std::function<void(OnlineResult, const std::string& lobbyId)> done);
    /// Sets public attributes (owner only); a key in unique may not hold the same value as in another
    /// lobby of the bucket (DuplicateNotAllowed).
    void UpdateLobby(const std::string& lobbyId, const std::map<std::string, std::string>& attributes,
                     const std::vector<std::string>& unique, Done done);
    /// Lobbies of the bucket that match, oldest first; an entry that does not read is nothing.
    void Search(const Query& query,
                std::function<void(OnlineResult, const std::vector<std::optional<LobbyRecord>>&)> done);
    void Join(const std::string& lobbyId, std::function<void(OnlineResult, const LobbyRecord&)> done);
    void LeaveLobby(const std::string& lobbyId, Done done);
    void DestroyLobby(const std::string& lobbyId, Done done);
    /// Rendezvous: tells the service that this user's match socket of that name listens on port.
    void Register(const std::string& socketName, std::uint16_t port, Done done);
    /// Rendezvous: withdraws this connection's entry for that socket name (the room closed).
    void Unregister(const std::string& socketName, Done done);
    /// Rendezvous: the address and port a host registered for that socket name. While the host has not
    /// registered yet (it is still loading its arena), asks again until waitSeconds have passed.
    void Resolve(const std::string& hostUserId, const std::string& socketName, double waitSeconds,
                 std::function<void(OnlineResult, const std::string& address, std::uint16_t port)> done);

    /// Sends a request of any operation; the reply is handed over whole.
    void Request(nlohmann::json request, Reply done);
    /// Reads what arrived, completes answered and expired requests.
    void Poll();
    /// Drops the connection; every request in flight completes with NoConnection.
    void Disconnect();
    bool Connected() const { return state == State::Connected; }
    /// A user has signed in through this client (it signs in again by itself after a reconnection).
    bool SignedIn() const { return resumeLogin.has_value(); }
    int Pending() const { return static_cast<int>(pending.size()); }

private:
    using Clock = std::chrono::steady_clock;
    enum class State { Idle, Connecting, Connected };
    struct Outstanding {
        Reply done;
        nlohmann::json request;
        /// when it may wait no longer; unset while it waits for the connection
        std::optional<Clock::time_point> deadline;
    };
    struct Finished {
        Reply done;
        OnlineResult result;
        nlohmann::json reply;
    };
    struct Timer {
        Clock::time_point due;
        std::function<void()> fn;
    };

    bool EnsureHost();
    void Connect();
    void ConnectFailed();
    void OnConnected();
    void OnReceived(const std::uint8_t* data, std::size_t size);
    void OnDisconnected();
    void Send(std::uint32_t id, Outstanding& p);
    void FailAll(OnlineResult result);
    void Finish(Reply done, OnlineResult result, nlohmann::json reply = {});
    void ResolveAttempt(std::string hostUserId, std::string socketName, Clock::time_point until,
                        std::function<void(OnlineResult, const std::string&, std::uint16_t)> done);

    ENetHost* host = nullptr;
    ENetPeer* peer = nullptr;
    State state = State::Idle;
    std::string startError;
    std::string serverHost;
    std::uint16_t serverPort = 0;
    bool serverGiven = false;
    bool embeddedTried = false;
    Clock::time_point connectDeadline;
    std::uint32_t nextId = 1;
    std::map<std::uint32_t, Outstanding> pending;
    std::vector<Finished> finished;
    std::vector<Timer> timers;
    /// the login to send again first when the connection comes back, so the server knows us again
    std::optional<nlohmann::json> resumeLogin;
    /// the last login asked for; a user created after it signs in with the same device
    std::optional<nlohmann::json> lastLogin;
    bool everConnected = false;
};
