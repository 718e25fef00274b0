/*
 * Passes a host's announcement and a guest's lookup on to the lobby client, which answers through
 * callbacks.
 */
#include "Runtime/Net/LobbyRendezvous.h"

#include "Engine/Core/Log.h"
#include "Engine/Online/LobbyClient.h"

LobbyRendezvous& LobbyRendezvous::Shared() {
    static LobbyRendezvous shared(LobbyClient::Shared());
    return shared;
}

bool LobbyRendezvous::Register(const std::string& socketName, uint16_t port) {
    if (!client.SignedIn()) return false;
    // Returning true means only that the request went out. The callback holds its own copy of the
    // name because it may run after this method has returned.
    client.Register(socketName, port, [socketName](OnlineResult r) {
        if (r != OnlineResult::Success)
            Log::Warningf("NET the lobby service did not take the room's socket {}: {}", socketName,
                          OnlineResults::Name(r));
    });
    return true;
}

void LobbyRendezvous::Unregister(const std::string& socketName) {
    client.Unregister(socketName, nullptr);
}

void LobbyRendezvous::Resolve(const std::string& hostUserId, const std::string& socketName, Resolved done) {
    // Every result other than Success reaches the caller as an empty optional, so the reason is
    // not passed on.
    client.Resolve(hostUserId, socketName, waitSeconds,
                   [done = std::move(done)](OnlineResult r, const std::string& address, uint16_t port) {
                       if (r == OnlineResult::Success)
                           done(Endpoint{address, port});
                       else
                           done(std::nullopt);
                   });
}
