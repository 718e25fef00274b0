#pragma once
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

/// One lobby as the service keeps it and as search and join hand it out.
struct LobbyRecord {
    /// assigned by the server
    std::string id;
    std::string bucket;
    /// product-user id of the owner
    std::string owner;
    int maxMembers = 0;
    /// product-user ids, the owner first
    std::vector<std::string> members;
    /// public string attributes
    std::map<std::string, std::string> attributes;
    /// creation order across the whole store; search lists the oldest first
    std::uint64_t serial = 0;

    int FreeSlots() const { return maxMembers - static_cast<int>(members.size()); }
    /// The attribute's value; "" when it is missing.
    std::string Attribute(const std::string& key) const;

    /// The wire form: id, bucket, owner, max, count and attributes (members are not sent out).
    nlohmann::json ToJson() const;
    /// A record from its wire form when every field has its type and size; nothing otherwise.
    static std::optional<LobbyRecord> FromJson(const nlohmann::json& j);
};
