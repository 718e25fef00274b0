/*
 * Answers every store call from ordered maps held in the object. A lobby's record sits under its
 * serial, and a call that names a lobby by id goes through serialOf first to find that serial.
 * uniqueValues is a reverse index from a claimed attribute value to the lobby holding it;
 * SetAttributes and Erase keep it in step with the records. The maps carry no lock, so calls must
 * come one at a time.
 */
#include "Server/MemoryLobbyStore.h"

#include <algorithm>

namespace {
// The newlines keep the parts apart: without them bucket "ab" with key "c" would give the same
// text as bucket "a" with key "bc". This holds as long as no bucket or key contains a newline.
std::string UniqueKey(const std::string& bucket, const std::string& key, const std::string& value) {
    return bucket + '\n' + key + '\n' + value;
}
std::string RendezvousKey(const std::string& user, const std::string& socket) {
    return user + '\n' + socket;
}
} // namespace

std::optional<std::string> MemoryLobbyStore::UserOfDevice(const std::string& deviceId) {
    auto it = users.find(deviceId);
    if (it == users.end()) return std::nullopt;
    return it->second;
}

OnlineResult MemoryLobbyStore::AddUser(const std::string& deviceId, const std::string& userId) {
    // emplace leaves an existing entry as it is and reports false, so one lookup serves as both
    // the check and the insertion.
    return users.emplace(deviceId, userId).second ? OnlineResult::Success : OnlineResult::DuplicateNotAllowed;
}

// Completes the caller's record first and then stores a copy of it, so both agree; the first lobby
// gets serial 1 and id "lobby-1". Attributes already in the record are dropped, which leaves
// SetAttributes as the one way in and its uniqueness check cannot be passed by.
OnlineResult MemoryLobbyStore::CreateLobby(LobbyRecord& lobby) {
    lobby.serial = nextSerial++;
    lobby.id = "lobby-" + std::to_string(lobby.serial);
    lobby.members = {lobby.owner};
    lobby.attributes.clear();
    serialOf[lobby.id] = lobby.serial;
    lobbies[lobby.serial] = lobby;
    return OnlineResult::Success;
}

// Works in passes: every unique value is checked before anything is written, so a refusal leaves
// the lobby and the index untouched.
OnlineResult MemoryLobbyStore::SetAttributes(const std::string& lobbyId, const std::string& ownerId,
                                             const std::map<std::string, std::string>& attributes,
                                             const std::vector<std::string>& unique) {
    auto s = serialOf.find(lobbyId);
    if (s == serialOf.end()) return OnlineResult::NotFound;
    // The subscript does not create a record here, because serialOf and lobbies gain and lose
    // their entries together.
    LobbyRecord& lobby = lobbies[s->second];
    if (lobby.owner != ownerId) return OnlineResult::NotPermitted;
    for (const std::string& key : unique) {
        auto value = attributes.find(key);
        // A key named as unique but not being set in this call has nothing to check.
        if (value == attributes.end()) continue;
        auto held = uniqueValues.find(UniqueKey(lobby.bucket, key, value->second));
        // A value this lobby holds itself is no conflict, so an owner may send the same attributes
        // again.
        if (held != uniqueValues.end() && held->second != lobbyId) return OnlineResult::DuplicateNotAllowed;
    }
    // Gives up the claim on each old value before overwriting it: going from "A" to "B" frees "A"
    // for other lobbies. The holder is compared because the old value may have been set without
    // being unique, while another lobby claimed the same one.
    for (const auto& [key, value] : attributes) {
        auto old = lobby.attributes.find(key);
        if (old != lobby.attributes.end()) {
            auto held = uniqueValues.find(UniqueKey(lobby.bucket, key, old->second));
            if (held != uniqueValues.end() && held->second == lobbyId) uniqueValues.erase(held);
        }
        lobby.attributes[key] = value;
    }
    // Claims follow the releases. In the other order, a value set again unchanged would be claimed
    // and then released at once.
    for (const std::string& key : unique)
        if (auto value = attributes.find(key); value != attributes.end())
            uniqueValues[UniqueKey(lobby.bucket, key, value->second)] = lobbyId;
    return OnlineResult::Success;
}

std::vector<LobbyRecord> MemoryLobbyStore::Search(const Query& query) {
    std::vector<LobbyRecord> found;
    for (const auto& [serial, lobby] : lobbies) {
        // Tested before each lobby, so a maxResults of 0 gives an empty list.
        if (static_cast<int>(found.size()) >= query.maxResults) break;
        if (lobby.bucket != query.bucket || lobby.FreeSlots() < query.minFreeSlots) continue;
        // With no conditions in equals, all_of is true and only the bucket and the free slots
        // decide. An attribute the lobby lacks counts as a mismatch.
        const bool matches = std::all_of(query.equals.begin(), query.equals.end(), [&](const auto& kv) {
            auto it = lobby.attributes.find(kv.first);
            return it != lobby.attributes.end() && it->second == kv.second;
        });
        if (matches) found.push_back(lobby);
    }
    return found;
}

OnlineResult MemoryLobbyStore::Join(const std::string& lobbyId, const std::string& userId, LobbyRecord& out) {
    auto s = serialOf.find(lobbyId);
    if (s == serialOf.end()) return OnlineResult::NotFound;
    LobbyRecord& lobby = lobbies[s->second];
    // Membership is looked up before the free slots, so a member who joins again succeeds even in
    // a full lobby and is not listed twice.
    const bool member = std::find(lobby.members.begin(), lobby.members.end(), userId) != lobby.members.end();
    if (!member) {
        if (lobby.FreeSlots() <= 0) return OnlineResult::LobbyTooManyPlayers;
        lobby.members.push_back(userId);
    }
    out = lobby;
    return OnlineResult::Success;
}

OnlineResult MemoryLobbyStore::Leave(const std::string& lobbyId, const std::string& userId) {
    auto s = serialOf.find(lobbyId);
    if (s == serialOf.end()) return OnlineResult::NotFound;
    auto it = lobbies.find(s->second);
    // The owner is tested before the member list, since the owner is a member too and leaving must
    // end the whole lobby.
    if (it->second.owner == userId) {
        Erase(it);
        return OnlineResult::Success;
    }
    auto& members = it->second.members;
    auto m = std::find(members.begin(), members.end(), userId);
    if (m == members.end()) return OnlineResult::NotFound;
    members.erase(m);
    return OnlineResult::Success;
}

OnlineResult MemoryLobbyStore::Destroy(const std::string& lobbyId, const std::string& ownerId) {
    auto s = serialOf.find(lobbyId);
    if (s == serialOf.end()) return OnlineResult::NotFound;
    auto it = lobbies.find(s->second);
    if (it->second.owner != ownerId) return OnlineResult::NotPermitted;
    Erase(it);
    return OnlineResult::Success;
}

// Ends a lobby in all three maps. The record goes last because lobby is a reference into it and is
// still read for the attributes and the id.
void MemoryLobbyStore::Erase(std::map<std::uint64_t, LobbyRecord>::iterator it) {
    const LobbyRecord& lobby = it->second;
    for (const auto& [key, value] : lobby.attributes) {
        auto held = uniqueValues.find(UniqueKey(lobby.bucket, key, value));
        // Only claims held by this lobby go; an equal value that was set here without being unique
        // may be claimed by another.
        if (held != uniqueValues.end() && held->second == lobby.id) uniqueValues.erase(held);
    }
    serialOf.erase(lobby.id);
    lobbies.erase(it);
}

std::optional<LobbyRecord> MemoryLobbyStore::Find(const std::string& lobbyId) {
    auto s = serialOf.find(lobbyId);
    if (s == serialOf.end()) return std::nullopt;
    return lobbies[s->second];
}

OnlineResult MemoryLobbyStore::Register(const std::string& userId, const std::string& socket,
                                        const std::string& endpoint) {
    // A second registration for the same user and socket replaces the first.
    rendezvous[RendezvousKey(userId, socket)] = endpoint;
    return OnlineResult::Success;
}

void MemoryLobbyStore::Unregister(const std::string& userId, const std::string& socket,
                                  const std::string& endpoint) {
    auto it = rendezvous.find(RendezvousKey(userId, socket));
    // A newer registration by another connection of the same user stays.
    if (it != rendezvous.end() && it->second == endpoint) rendezvous.erase(it);
}

std::optional<std::string> MemoryLobbyStore::Resolve(const std::string& userId, const std::string& socket) {
    auto it = rendezvous.find(RendezvousKey(userId, socket));
    if (it == rendezvous.end()) return std::nullopt;
    return it->second;
}
