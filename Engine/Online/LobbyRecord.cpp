/*
 * Turns a lobby record into its JSON wire form and back. Writing sends the number of members in
 * place of their ids, so reading restores only how many there are, which is all FreeSlots needs.
 * Reading is all or nothing: the fields go into optionals first, and a record is built only when
 * each one is present and within its limits. The serial does not travel and stays 0 in a record
 * read back.
 */
#include "Engine/Online/LobbyRecord.h"

#include "Engine/Online/LobbyProtocol.h"

#include <nlohmann/json.hpp>

// An attribute stored with an empty value gives the same answer as a missing one.
std::string LobbyRecord::Attribute(const std::string& key) const {
    auto it = attributes.find(key);
    return it == attributes.end() ? std::string() : it->second;
}

nlohmann::json LobbyRecord::ToJson() const {
    return {{"lobbyId", id},
            {"bucket", bucket},
            {"owner", owner},
            {"maxMembers", maxMembers},
            {"memberCount", members.size()},
            {"attributes", attributes}};
}

std::optional<LobbyRecord> LobbyRecord::FromJson(const nlohmann::json& j) {
    if (!j.is_object()) return std::nullopt;
    const auto text = [&](const char* key, std::size_t max) -> std::optional<std::string> {
        auto it = j.find(key);
        if (it == j.end() || !it->is_string()) return std::nullopt;
        std::string s = it->get<std::string>();
        if (s.size() > max) return std::nullopt;
        return s;
    };
    const auto number = [&](const char* key) -> std::optional<int> {
        auto it = j.find(key);
        if (it == j.end() || !it->is_number_integer()) return std::nullopt;
        // Read wide and range-checked before narrowing, so 4294967297 is refused instead of
        // wrapping to 1 as an int.
        const auto v = it->get<long long>();
        if (v < 0 || v > LobbyProtocol::MaxMembers) return std::nullopt;
        return static_cast<int>(v);
    };
    auto id = text("lobbyId", LobbyProtocol::MaxValueBytes);
    auto bucket = text("bucket", LobbyProtocol::MaxValueBytes);
    // An owner that is not a well-formed id still reads; callers decide what a bad owner means.
    auto owner = text("owner", LobbyProtocol::MaxValueBytes);
    auto max = number("maxMembers");
    auto count = number("memberCount");
    // The const operator[] of the JSON library must not be given a missing key, so contains has to
    // come first.
    auto attrs = j.contains("attributes") ? LobbyProtocol::ReadAttributes(j["attributes"]) : std::nullopt;
    if (!id || !bucket || !owner || !max || !count || !attrs) return std::nullopt;
    LobbyRecord r;
    r.id = *id;
    r.bucket = *bucket;
    r.owner = *owner;
    r.maxMembers = *max;
    // Only the count travels; the ids of other members stay on the server.
    r.members.assign(static_cast<std::size_t>(*count), std::string());
    r.attributes = std::move(*attrs);
    return r;
}
