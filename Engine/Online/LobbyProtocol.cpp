/*
 * Checks and builds the small text values that the lobby protocol exchanges: ids, room codes,
 * endpoints and attribute maps. The functions share no state apart from one random device per
 * thread. Malformed input comes back as false or an empty optional, never as a partly filled
 * value.
 */
#include "Engine/Online/LobbyProtocol.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <random>

bool LobbyProtocol::IsHexId(std::string_view s) {
    if (s.size() != 32) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

bool LobbyProtocol::IsRoomCode(std::string_view s) {
    if (s.size() != 6) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

bool LobbyProtocol::IsPlainText(std::string_view s, std::size_t max) {
    if (s.empty() || s.size() > max) return false;
    // Bytes above 0x7F fail whether char is signed or not: they are either negative, so below the
    // space, or greater than the tilde.
    for (char c : s)
        if (c < ' ' || c > '~') return false;
    return true;
}

std::string LobbyProtocol::NewHexId() {
    static thread_local std::random_device device;
    static constexpr char digits[] = "0123456789abcdef";
    std::string s;
    s.reserve(32);
    for (int word = 0; word < 4; ++word) {
        // Each draw gives eight digits, lowest four bits first, so 0x1234abcd appends "dcba4321";
        // four draws make the 32 digits IsHexId asks for.
        std::uint32_t bits = device();
        for (int i = 0; i < 8; ++i, bits >>= 4)
            s.push_back(digits[bits & 15u]);
    }
    return s;
}

std::optional<std::pair<std::string, std::uint16_t>> LobbyProtocol::ParseEndpoint(std::string_view text) {
    // The last colon splits the text, so "::1:7791" gives the host "::1" and the port 7791.
    const auto colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    const std::string_view host = text.substr(0, colon);
    const std::string_view digits = text.substr(colon + 1);
    unsigned port = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    // from_chars stops at the first character that is no digit, so comparing end turns away
    // "7791x"; an empty port already fails through ec.
    if (ec != std::errc() || end != digits.data() + digits.size() || port == 0 || port > 65535)
        return std::nullopt;
    if (!IsPlainText(host, 253) || host.find(' ') != std::string_view::npos) return std::nullopt;
    return std::make_pair(std::string(host), static_cast<std::uint16_t>(port));
}

std::optional<std::map<std::string, std::string>> LobbyProtocol::ReadAttributes(const nlohmann::json& j) {
    if (!j.is_object() || j.size() > MaxAttributes) return std::nullopt;
    std::map<std::string, std::string> out;
    for (const auto& [key, value] : j.items()) {
        if (!IsPlainText(key, MaxKeyBytes) || !value.is_string()) return std::nullopt;
        const auto& v = value.get_ref<const std::string&>();
        // An empty value is allowed: it clears nothing but says "present".
        if (v.size() > MaxValueBytes || (!v.empty() && !IsPlainText(v, MaxValueBytes))) return std::nullopt;
        out[key] = v;
    }
    return out;
}
