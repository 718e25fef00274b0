#pragma once
#include <string_view>

/// Outcome of one lobby-service request. The game tells only a few apart; every other one is shown by
/// its name inside a status text, so each has a printable name that also travels on the wire.
enum class OnlineResult {
    Success,
    /// no lobby server could be reached
    NoConnection,
    /// the server did not answer in time
    TimedOut,
    /// a field of the request is missing, of the wrong type or out of range
    InvalidParameters,
    /// the request is not one the server knows, or could not be read
    InvalidRequest,
    /// the device is unknown, or the connection has not signed in
    InvalidUser,
    NotFound,
    /// the device already has an id; a unique attribute is held by another lobby
    DuplicateNotAllowed,
    /// the connection holds or asks too much
    LimitExceeded,
    /// only the lobby's owner may do that
    NotPermitted,
    /// the local device-id file cannot be written
    StorageFailure,
    /// the server's store failed
    ServiceFailure,
    LobbyLobbyAlreadyExists = 9002,
    LobbyTooManyPlayers = 9004,
};

class OnlineResults {
public:
    static const char* Name(OnlineResult r);
    /// The result a name stands for; InvalidRequest for a name that is none of ours.
    static OnlineResult FromName(std::string_view name);
};
