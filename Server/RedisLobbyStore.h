#pragma once
#include "Server/LobbyStore.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct redisContext;
struct redisReply;

/// The store on a Redis server, so that several lobby server processes behind one address share
/// identities, lobbies and rendezvous entries. Each change is one Lua script, so it is whole even
/// while other processes change the same lobby. A lost Redis connection is tried again on the next
/// call; until it is back, calls fail with ServiceFailure (or find nothing).
class RedisLobbyStore : public LobbyStore {
public:
    RedisLobbyStore(std::string host, std::uint16_t port);
    ~RedisLobbyStore() override;

    /// Connects and loads the scripts; "" when that worked, else why not.
    std::string Open();

    std::string Name() const override;
    std::optional<std::string> UserOfDevice(const std::string& deviceId) override;
    OnlineResult AddUser(const std::string& deviceId, const std::string& userId) override;
    OnlineResult CreateLobby(LobbyRecord& lobby) override;
    OnlineResult SetAttributes(const std::string& lobbyId, const std::string& ownerId,
                               const std::map<std::string, std::string>& attributes,
                               const std::vector<std::string>& unique) override;
    std::vector<LobbyRecord> Search(const Query& query) override;
    OnlineResult Join(const std::string& lobbyId, const std::string& userId, LobbyRecord& out) override;
    OnlineResult Leave(const std::string& lobbyId, const std::string& userId) override;
    OnlineResult Destroy(const std::string& lobbyId, const std::string& ownerId) override;
    std::optional<LobbyRecord> Find(const std::string& lobbyId) override;
    OnlineResult Register(const std::string& userId, const std::string& socket,
                          const std::string& endpoint) override;
    void Unregister(const std::string& userId, const std::string& socket, const std::string& endpoint) override;
    std::optional<std::string> Resolve(const std::string& userId, const std::string& socket) override;
    bool Healthy() override;

private:
    struct ReplyFree {
        void operator()(redisReply* r) const;
    };
    using ReplyPtr = std::unique_ptr<redisReply, ReplyFree>;
    enum Script { CreateScript, SetScript, SearchScript, JoinScript, LeaveScript, DestroyScript, DropScript, Count };

    /// One command; nothing when Redis cannot be reached or answers with an error.
    ReplyPtr Command(const std::vector<std::string>& args);
    /// One of the scripts with these arguments, loading the scripts again when Redis lost them.
    ReplyPtr Run(Script script, const std::vector<std::string>& args);
    bool Connect();
    static std::optional<LobbyRecord> ReadLobby(const std::string& id, long long count, const redisReply* hash);
    static OnlineResult ResultOf(const redisReply* r);

    std::string host;
    std::uint16_t port;
    redisContext* context = nullptr;
    std::vector<std::string> shas;
    bool warned = false;
};
