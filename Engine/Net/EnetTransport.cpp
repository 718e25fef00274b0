/*
 * Carries messages over UDP through a single ENet host that acts as either server or client.
 * MakeHost builds the host for both roles, and Adopt gives a peer an integer id, kept both in the
 * peer's data pointer and in the peers map. Poll services the host and turns ENet's events into
 * transport events under that id. Sent packets wait in ENet until Poll or Flush runs. Building a
 * new host stops the old one first.
 */
#include "Engine/Net/EnetTransport.h"

#include "Engine/Core/Log.h"

#include <enet/enet.h>

#include <cstdint>

namespace {
// Starts ENet on the first call only. The result is kept, so a failure is not retried.
bool InitEnet() {
    static const bool ok = [] {
        if (enet_initialize() != 0) {
            Log::Error("NET could not start ENet");
            return false;
        }
        return true;
    }();
    return ok;
}

constexpr int ChannelCount = 2;
// ENet splits a message longer than its MTU less the protocol header (4 bytes) and one fragment
// command (24 bytes).
constexpr int EnetOverhead = 28;
} // namespace

EnetTransport::EnetTransport(std::string bindAddress) : bindAddress(std::move(bindAddress)) {}

EnetTransport::~EnetTransport() {
    Stop();
}

// A null bind makes a client host without a fixed local address. The old host is stopped first, so
// a failed call leaves the transport stopped.
bool EnetTransport::MakeHost(const std::string* bind, uint16_t port, int slots) {
    Stop();
    if (!InitEnet() || slots < 1) return false;
    ENetAddress address{};
    if (bind) {
        if (enet_address_set_host_ip(&address, bind->c_str()) != 0) return false;
        address.port = port;
    }
    host = enet_host_create(bind ? &address : nullptr, static_cast<size_t>(slots), ChannelCount, 0, 0);
    if (!host) return false;
    // Set after creation, because enet_host_create fills in ENet's own defaults.
    host->maximumPacketSize = MaxMessageBytes;
    host->maximumWaitingData = MaxWaitingBytes;
    return true;
}

bool EnetTransport::StartServer(uint16_t port, int slots) {
    if (!MakeHost(&bindAddress, port, slots)) return false;
    server = true;
    return true;
}

bool EnetTransport::StartClient(const std::string& address, uint16_t port) {
    ENetAddress to{};
    // Checked before MakeHost, so a bad address or port 0 leaves a running host as it was.
    if (enet_address_set_host_ip(&to, address.c_str()) != 0 || port == 0) return false;
    to.port = port;
    if (!MakeHost(nullptr, 0, 1)) return false;
    server = false;
    ENetPeer* peer = enet_host_connect(host, &to, ChannelCount, 0);
    if (!peer) {
        Stop();
        return false;
    }
    // The 0 keeps ENet's default retry limit. Equal minimum and maximum fix the time-out at 10000
    // ms.
    enet_peer_timeout(peer, 0, TimeoutMs, TimeoutMs);
    // Adopted before the connection is up, so a failed attempt can be reported as Disconnected
    // under a known id.
    Adopt(peer);
    return true;
}

void EnetTransport::Stop() {
    if (!host) return;
    // Immediate disconnects go out at once, so the peers learn now rather than at their time-out.
    for (const auto& [id, peer] : peers)
        enet_peer_disconnect_now(peer, 0);
    enet_host_flush(host);
    enet_host_destroy(host);
    host = nullptr;
    // The pointers in the map died with the host.
    peers.clear();
}

// Ids start at 1 and go on counting across restarts. A null data pointer reads as 0, which
// therefore matches no connection.
int EnetTransport::Adopt(ENetPeer* peer) {
    const int id = nextId++;
    peer->data = reinterpret_cast<void*>(static_cast<intptr_t>(id));
    peers[id] = peer;
    return id;
}

ENetPeer* EnetTransport::PeerOf(int connection) const {
    const auto it = peers.find(connection);
    return it == peers.end() ? nullptr : it->second;
}

bool EnetTransport::Poll(Event& out) {
    if (!host) return false;
    ENetEvent ev;
    // The time-out of 0 keeps this from blocking. Events that are not passed on continue the loop
    // instead of ending the poll.
    while (enet_host_service(host, &ev, 0) > 0) {
        const int id = static_cast<int>(reinterpret_cast<intptr_t>(ev.peer->data));
        switch (ev.type) {
        case ENET_EVENT_TYPE_CONNECT: {
            // A server first meets the peer here; a client gave it an id in StartClient.
            const int own = server ? Adopt(ev.peer) : id;
            if (server) enet_peer_timeout(ev.peer, 0, TimeoutMs, TimeoutMs);
            out = Event{Event::Kind::Connected, own, Channel::Reliable, {}};
            return true;
        }
        case ENET_EVENT_TYPE_DISCONNECT:
            if (!peers.erase(id)) continue; // a peer we already let go of
            ev.peer->data = nullptr;
            out = Event{Event::Kind::Disconnected, id, Channel::Reliable, {}};
            return true;
        case ENET_EVENT_TYPE_RECEIVE: {
            const bool known = peers.count(id) != 0 && ev.channelID < ChannelCount;
            if (known) {
                out.kind = Event::Kind::Received;
                out.connection = id;
                out.channel = static_cast<Channel>(ev.channelID);
                out.data.assign(ev.packet->data, ev.packet->data + ev.packet->dataLength);
            }
            // A received packet is ours to destroy, whether or not its data was taken.
            enet_packet_destroy(ev.packet);
            if (known) return true;
            continue;
        }
        case ENET_EVENT_TYPE_NONE:
            break;
        }
    }
    return false;
}

bool EnetTransport::Send(int connection, Channel channel, std::span<const uint8_t> data) {
    ENetPeer* peer = PeerOf(connection);
    if (!peer || data.size() > static_cast<size_t>(MaxMessageBytes)) return false;
    // An unreliable message larger than one datagram would otherwise silently travel reliably.
    const enet_uint32 flags =
        channel == Channel::Reliable ? ENET_PACKET_FLAG_RELIABLE : ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT;
    ENetPacket* packet = enet_packet_create(data.data(), data.size(), flags);
    if (!packet) return false;
    if (enet_peer_send(peer, static_cast<enet_uint8>(channel), packet) != 0) {
        // ENet takes over the packet only when the send succeeds.
        enet_packet_destroy(packet);
        return false;
    }
    return true;
}

void EnetTransport::Disconnect(int connection, bool graceful) {
    ENetPeer* peer = PeerOf(connection);
    if (!peer) return;
    if (graceful) {
        // The peer stays in the map until ENet has sent what is queued and Poll reports the
        // disconnect. The immediate path below produces no event on this side.
        enet_peer_disconnect_later(peer, 0);
        return;
    }
    enet_peer_disconnect_now(peer, 0);
    peer->data = nullptr;
    peers.erase(connection);
}

void EnetTransport::Flush() {
    if (host) enet_host_flush(host);
}

uint16_t EnetTransport::LocalPort() const {
    return host && server ? host->address.port : 0;
}

int EnetTransport::PacketSize() const {
    const int mtu = host ? static_cast<int>(host->mtu) : static_cast<int>(ENET_HOST_DEFAULT_MTU);
    // An MTU of 1400 leaves 1372 bytes.
    return mtu - EnetOverhead;
}
