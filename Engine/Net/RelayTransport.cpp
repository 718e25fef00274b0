/*
 * Runs an ENet transport whose address comes from a rendezvous lookup. Starting a server opens the
 * ENet port and then registers it; starting a client waits for the lookup and only then connects.
 * A lookup that leads to no connect attempt becomes a Disconnected event in a queue of its own,
 * which Poll empties before it asks ENet.
 */
#include "Engine/Net/RelayTransport.h"

#include "Engine/Core/Log.h"

#include <algorithm>

RelayTransport::RelayTransport(std::string socketName, RelayRendezvous* rendezvous, std::string bindAddress)
    : socketName(std::move(socketName)), rendezvous(rendezvous), enet(std::move(bindAddress)) {}

RelayTransport::~RelayTransport() {
    Stop();
}

bool RelayTransport::StartServer(uint16_t, int slots) {
    Stop();
    // The server starts first, since LocalPort is known only once ENet listens.
    if (!rendezvous || !enet.StartServer(0, slots)) return false;
    if (!rendezvous->Register(socketName, enet.LocalPort())) {
        enet.Stop();
        return false;
    }
    registered = true;
    return true;
}

bool RelayTransport::StartClient(const std::string& hostUserId, uint16_t) {
    Stop();
    if (!rendezvous || hostUserId.empty()) return false;
    // Set before Resolve, whose callback may come at once. The destructor calls Stop too, so a
    // late callback does not reach a destroyed transport.
    attempt = std::make_shared<int>(0);
    std::weak_ptr<int> live = attempt;
    rendezvous->Resolve(hostUserId, socketName, [this, live](std::optional<RelayRendezvous::Endpoint> at) {
        if (live.lock()) Resolved(at);
    });
    return true;
}

void RelayTransport::Resolved(const std::optional<RelayRendezvous::Endpoint>& endpoint) {
    // Dropping the token makes a second call of the same callback do nothing.
    attempt.reset();
    if (endpoint && enet.StartClient(endpoint->address, endpoint->port)) return;
    // Nobody there: the same outcome as a connect attempt that times out.
    failures.push_back(Event{Event::Kind::Disconnected, 0, Channel::Reliable, {}});
}

void RelayTransport::Stop() {
    attempt.reset();
    failures.clear();
    if (registered && rendezvous) rendezvous->Unregister(socketName);
    registered = false;
    enet.Stop();
}

bool RelayTransport::Poll(Event& out) {
    if (!failures.empty()) {
        out = std::move(failures.front());
        failures.pop_front();
        return true;
    }
    return enet.Poll(out);
}

bool RelayTransport::Send(int connection, Channel channel, std::span<const uint8_t> data) {
    if (channel == Channel::Unreliable && data.size() > static_cast<size_t>(MaxUnreliableBytes)) {
        if (!warnedSize)
            Log::Warningf("NET relay refuses unreliable messages over {} bytes (this one: {})",
                          MaxUnreliableBytes, data.size());
        warnedSize = true;
        return false;
    }
    return enet.Send(connection, channel, data);
}

int RelayTransport::PacketSize() const {
    return std::min(enet.PacketSize(), MaxUnreliableBytes);
}
