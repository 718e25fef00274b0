#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

/// Where a relay host can be reached: the online service maps (host user id, socket name) to an
/// address and port. The host registers the port its server listens on under a socket name; a guest
/// resolves a host's user id and socket name to the address and port to connect to.
///
/// The lobby service's client implements this and hands it to the network link; until it does, the
/// relay transport cannot open or reach a room. Everything runs on the main thread: Resolve's callback
/// may come at once or on a later frame (from the implementation's own per-frame pump), but never
/// from another thread.
class RelayRendezvous {
public:
    struct Endpoint {
        /// numeric IPv4 address
        std::string address;
        uint16_t port = 0;
    };
    using Resolved = std::function<void(std::optional<Endpoint> endpoint)>;

    virtual ~RelayRendezvous() = default;
    /// Announces that the signed-in user serves `socketName` on `port`. False when there is nobody
    /// signed in or the service refuses.
    virtual bool Register(const std::string& socketName, uint16_t port) = 0;
    /// Withdraws the announcement (the room closed).
    virtual void Unregister(const std::string& socketName) = 0;
    /// Looks up the host's endpoint; nullopt when the host or its socket is unknown.
    virtual void Resolve(const std::string& hostUserId, const std::string& socketName, Resolved done) = 0;
};
