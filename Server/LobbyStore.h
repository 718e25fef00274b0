#pragma once
#include "Engine/Online/LobbyRecord.h"
#include "Engine/Online/OnlineResult.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

/// Where the lobby service keeps identities, lobbies and rendezvous entries. Every call is whole: a
/// join that finds the lobby full changes nothing. Callers have checked every text and number
/// against the protocol's limits already.
class LobbyStore {
public:
    struct Query {
        std::string bucket;
        std::map<std::string, std::string> equals;
        int minFreeSlots = 0;
        int maxResults = 10;
    };

    virtual ~LobbyStore() = default;
    /// "memory" or "redis HOST:PORT", for the start-up line.
    virtual std::string Name() const = 0;

    /// The product-user id the device was given; nothing for an unknown device.
    virtual std::optional<std::string> UserOfDevice(const std::string& deviceId) = 0;
    /// Gives the device its user; DuplicateNotAllowed, changing nothing, when it has one already.
    virtual OnlineResult AddUser(const std::string& deviceId, const std::string& userId) = 0;

    /// Stores a new lobby (bucket, owner, maxMembers taken from it) with the owner as its one member;
    /// fills in its id and serial.
    virtual OnlineResult CreateLobby(LobbyRecord& lobby) = 0;
    /// Sets attributes of the owner's lobby. A key listed in unique may hold a value that no other
    /// lobby of the bucket holds for it (DuplicateNotAllowed otherwise). NotFound, NotPermitted.
    virtual OnlineResult SetAttributes(const std::string& lobbyId, const std::string& ownerId,
                                       const std::map<std::string, std::string>& attributes,
                                       const std::vector<std::string>& unique) = 0;
    /// Matching lobbies, oldest first, at most maxResults.
    virtual std::vector<LobbyRecord> Search(const Query& query) = 0;
    /// Adds a member. Success also when the user is one already; LobbyTooManyPlayers when full;
    /// NotFound. The lobby as it is afterwards goes to out.
    virtual OnlineResult Join(const std::string& lobbyId, const std::string& userId, LobbyRecord& out) = 0;
    /// Removes a member; the owner leaving ends the lobby (there is no host migration).
    virtual OnlineResult Leave(const std::string& lobbyId, const std::string& userId) = 0;
    /// Ends the owner's lobby. NotFound, NotPermitted.
    virtual OnlineResult Destroy(const std::string& lobbyId, const std::string& ownerId) = 0;
    virtual std::optional<LobbyRecord> Find(const std::string& lobbyId) = 0;

    /// Rendezvous: where a user's match socket of that name listens ("address:port").
    virtual OnlineResult Register(const std::string& userId, const std::string& socket,
                                  const std::string& endpoint) = 0;
    virtual void Unregister(const std::string& userId, const std::string& socket,
                            const std::string& endpoint) = 0;
    virtual std::optional<std::string> Resolve(const std::string& userId, const std::string& socket) = 0;

    /// Whether the store can be used (a Redis store whose server went away cannot).
    virtual bool Healthy() { return true; }
};
