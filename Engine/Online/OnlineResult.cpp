/*
 * Translates results to their printable names and back through one table, so both directions
 * agree. A value or name that the table lacks becomes InvalidRequest.
 */
#include "Engine/Online/OnlineResult.h"

#include <array>
#include <utility>

namespace {
// A new enumerator needs a row here and a larger array size; without the row, Name reports it as
// "InvalidRequest" and the other side reads it as that.
constexpr std::array<std::pair<OnlineResult, const char*>, 14> names{{
    {OnlineResult::Success, "Success"},
    {OnlineResult::NoConnection, "NoConnection"},
    {OnlineResult::TimedOut, "TimedOut"},
    {OnlineResult::InvalidParameters, "InvalidParameters"},
    {OnlineResult::InvalidRequest, "InvalidRequest"},
    {OnlineResult::InvalidUser, "InvalidUser"},
    {OnlineResult::NotFound, "NotFound"},
    {OnlineResult::DuplicateNotAllowed, "DuplicateNotAllowed"},
    {OnlineResult::LimitExceeded, "LimitExceeded"},
    {OnlineResult::NotPermitted, "NotPermitted"},
    {OnlineResult::StorageFailure, "StorageFailure"},
    {OnlineResult::ServiceFailure, "ServiceFailure"},
    {OnlineResult::LobbyLobbyAlreadyExists, "LobbyLobbyAlreadyExists"},
    {OnlineResult::LobbyTooManyPlayers, "LobbyTooManyPlayers"},
}};
} // namespace

const char* OnlineResults::Name(OnlineResult r) {
    for (const auto& [value, name] : names)
        if (value == r) return name;
    return "InvalidRequest";
}

OnlineResult OnlineResults::FromName(std::string_view name) {
    // The match is exact, including case: "success" yields InvalidRequest.
    for (const auto& [value, text] : names)
        if (name == text) return value;
    return OnlineResult::InvalidRequest;
}
