#pragma once
#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

/// The lobby service's wire protocol, shared by vorbund-lobbyd and its client: JSON objects, one per
/// reliable ENet packet on channel 0. A request carries "id" (a number the client chooses) and "op";
/// the reply carries the same "id" and a "result" name (OnlineResults). Limits below are checked by
/// the server on everything a client sends, and by the client on everything the server sends back.
class LobbyProtocol {
public:
    /// The lobby service's port (the LAN match port is 7790).
    static constexpr std::uint16_t DefaultPort = 7791;
    /// largest request a server reads
    static constexpr std::size_t MaxPacketBytes = 4096;
    /// largest reply a client reads (a full search list)
    static constexpr std::size_t MaxReplyBytes = 65536;
    static constexpr std::size_t MaxKeyBytes = 32;
    static constexpr std::size_t MaxValueBytes = 64;
    static constexpr std::size_t MaxAttributes = 8;
    static constexpr std::size_t MaxNameBytes = 64;
    static constexpr int MaxMembers = 16;
    static constexpr int MaxSearchResults = 50;

    /// A product-user id, a device id or a continuance token: 32 lower-case hex digits.
    static bool IsHexId(std::string_view s);
    /// Six ASCII digits, nothing else.
    static bool IsRoomCode(std::string_view s);
    /// Printable ASCII (space to tilde), 1..max bytes: keys, values, buckets, socket names.
    static bool IsPlainText(std::string_view s, std::size_t max);
    /// 32 lower-case hex digits from the system's random source.
    static std::string NewHexId();
    /// "host:port" with a port of 1..65535; nothing otherwise. No name lookup happens here.
    static std::optional<std::pair<std::string, std::uint16_t>> ParseEndpoint(std::string_view text);

    /// A string map of plain-text keys and values within the limits; nothing otherwise.
    static std::optional<std::map<std::string, std::string>> ReadAttributes(const nlohmann::json& j);
};
