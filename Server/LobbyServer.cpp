/*
 * Carries lobby requests between ENet and the LobbyService. Listen must succeed before Service
 * does anything; Run then calls Service over and over until it is told to stop. Each connect gets
 * an id, kept in the ENet peer's data pointer, under which the service holds its session. A
 * received packet goes through Receive to the service and is answered with a JSON reply, and a
 * disconnect event lets the service clean up.
 */
#include "Server/LobbyServer.h"

#include "Engine/Core/Log.h"
#include "Engine/Online/LobbyProtocol.h"

#include <enet/enet.h>

#include <mutex>

namespace {
// The first call starts ENet for the whole process; later ones, from any server, get the
// remembered result, a failure included.
bool EnetReady() {
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] { ok = enet_initialize() == 0; });
    return ok;
}

std::uint32_t ConnectionOf(const ENetPeer* peer) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(peer->data));
}
} // namespace

LobbyServer::LobbyServer(LobbyStore& store) : service(store) {}

LobbyServer::~LobbyServer() {
    if (!host) return;
    // Tells clients at once, since no Service call follows to carry out a slower goodbye.
    for (std::size_t i = 0; i < host->peerCount; ++i)
        if (host->peers[i].state == ENET_PEER_STATE_CONNECTED) enet_peer_disconnect_now(&host->peers[i], 0);
    enet_host_destroy(host);
}

std::string LobbyServer::Listen(const std::string& bindAddress, std::uint16_t port) {
    if (host) return "listening already";
    if (!EnetReady()) return "the network library did not start";
    ENetAddress address{};
    address.port = port;
    if (enet_address_set_host_ip(&address, bindAddress.c_str()) != 0)
        return fmt::format("{} is not an IPv4 address", bindAddress);
    host = enet_host_create(&address, MaxConnections, 1, 0, 0);
    if (!host) return fmt::format("cannot bind {}:{}", bindAddress, port);
    // ENet's cap holds both ways, so it must let a full search list out; requests over the smaller
    // request cap are refused on arrival, and the waiting-data cap bounds what one client can pile up.
    host->maximumPacketSize = LobbyProtocol::MaxReplyBytes;
    host->maximumWaitingData = LobbyProtocol::MaxReplyBytes;
    return {};
}

std::uint16_t LobbyServer::Port() const {
    return host ? host->address.port : 0;
}

void LobbyServer::Service(int timeoutMs) {
    if (!host) return;
    ENetEvent event;
    int wait = timeoutMs;
    while (enet_host_service(host, &event, static_cast<enet_uint32>(wait)) > 0) {
        // Only the first wait may block; the rest of the loop drains what is already there.
        wait = 0;
        switch (event.type) {
        case ENET_EVENT_TYPE_CONNECT: {
            const std::uint32_t id = nextConnection++;
            // Id 0 stands for no connection, the value of an empty data pointer, so the count goes
            // from 4294967295 to 1.
            if (nextConnection == 0) nextConnection = 1;
            event.peer->data = reinterpret_cast<void*>(static_cast<std::uintptr_t>(id));
            char ip[64] = {};
            enet_address_get_host_ip(&event.peer->address, ip, sizeof ip);
            // A client that goes silent is dropped within seconds, and its lobbies with it.
            enet_peer_timeout(event.peer, 0, 3000, 8000);
            service.Connected(id, ip);
            break;
        }
        case ENET_EVENT_TYPE_RECEIVE:
            Receive(ConnectionOf(event.peer), event.peer, event.packet->data, event.packet->dataLength);
            enet_packet_destroy(event.packet);
            break;
        case ENET_EVENT_TYPE_DISCONNECT:
            service.Disconnected(ConnectionOf(event.peer));
            event.peer->data = nullptr;
            break;
        case ENET_EVENT_TYPE_NONE:
            break;
        }
    }
    enet_host_flush(host);
}

void LobbyServer::Receive(std::uint32_t connection, void* peerHandle, const std::uint8_t* data,
                          std::size_t size) {
    auto* peer = static_cast<ENetPeer*>(peerHandle);
    if (connection == 0) return;
    nlohmann::json reply =
        size > LobbyProtocol::MaxPacketBytes
            ? nlohmann::json{{"result", OnlineResults::Name(OnlineResult::InvalidRequest)}}
            : service.HandleText(connection, std::string_view(reinterpret_cast<const char*>(data), size));
    // Bytes that are not UTF-8 are replaced, as dump would otherwise throw here.
    const std::string body = reply.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // ENet copies the body into the packet, so the string may go when this returns.
    enet_peer_send(peer, 0, enet_packet_create(body.data(), body.size(), ENET_PACKET_FLAG_RELIABLE));
    if (service.ShouldDrop(connection)) {
        Log::Warningf("LOBBY client {} dropped: too many requests that do not read", connection);
        // Waits for queued packets to go out first, so the client can still get this last reply.
        enet_peer_disconnect_later(peer, 0);
    }
}

void LobbyServer::Run(const std::atomic<bool>& stop) {
    // Relaxed is enough, as the flag publishes no other data.
    while (!stop.load(std::memory_order_relaxed))
        Service(10);
}
