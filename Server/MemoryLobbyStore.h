/*
 * Declares the lobby store that keeps everything in maps, where lobbies, serialOf and uniqueValues
 * describe the same lobbies from different sides and must be changed together.
 */
#pragma once
#include "Server/LobbyStore.h"

#include <cstdint>
#include <map>
#include <string>

/// The store of one lobby server process, in memory: no set-up, gone when the process ends.
class MemoryLobbyStore : public LobbyStore {
public:
    std::string Name() const override { return "memory"; }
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

private:
    // Removes the lobby from all its maps; Leave by the owner and Destroy both end here. The
    // iterator must point at a lobby and is invalid afterwards.
    void Erase(std::map<std::uint64_t, LobbyRecord>::iterator it);

    // device id → user id; entries are added and never removed
    std::map<std::string, std::string> users;
    /// by serial, so the walk is oldest first
    std::map<std::uint64_t, LobbyRecord> lobbies;
    // lobby id → its key in lobbies; holds exactly the lobbies that exist
    std::map<std::string, std::uint64_t> serialOf;
    /// "bucket\nkey\nvalue" of each unique attribute → lobby id
    std::map<std::string, std::string> uniqueValues;
    // "user\nsocket" → endpoint, one for each pair
    std::map<std::string, std::string> rendezvous;
    // Only ever counts up, so the id of an ended lobby is not given out again by this store.
    std::uint64_t nextSerial = 1;
};
