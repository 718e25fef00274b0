#pragma once
#include "Engine/Net/RelayRendezvous.h"

class LobbyClient;

/// The relay's rendezvous over the lobby service: a host announces its match port on the signed-in
/// connection, a guest asks the service where a host's socket listens.
class LobbyRendezvous : public RelayRendezvous {
public:
    /// how long a guest waits by default for a host that is still loading its arena (s)
    static constexpr double ResolveWaitSeconds = 10.0;

    explicit LobbyRendezvous(LobbyClient& client, double waitSeconds = ResolveWaitSeconds)
        : client(client), waitSeconds(waitSeconds) {}
    /// The one on the game's shared lobby client.
    static LobbyRendezvous& Shared();

    /// False without a signed-in user; a refusal that comes later is logged.
    bool Register(const std::string& socketName, uint16_t port) override;
    void Unregister(const std::string& socketName) override;
    void Resolve(const std::string& hostUserId, const std::string& socketName, Resolved done) override;

private:
    LobbyClient& client;
    double waitSeconds;
};
