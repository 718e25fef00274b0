/*
 * Connects transports inside one process through a shared table of servers by port. Each link has
 * a half on both sides, naming the other object and the connection's id there, so Send puts a copy
 * straight into the remote's inbox for its Poll. Both halves must go together, because they hold
 * plain pointers to each other.
 */
#include "Engine/Net/MemoryTransport.h"

MemoryTransport::MemoryTransport(std::shared_ptr<Network> network) : network(std::move(network)) {}

MemoryTransport::~MemoryTransport() {
    Stop();
}

bool MemoryTransport::StartServer(uint16_t wanted, int slotCount) {
    Stop();
    if (slotCount < 1) return false;
    // Port 0 asks for a free one: with nextPort at 5 and ports 5 and 6 taken, the server gets 7
    // and nextPort becomes 8.
    if (wanted == 0)
        while (network->servers.count(network->nextPort))
            ++network->nextPort;
    const uint16_t p = wanted ? wanted : network->nextPort++;
    if (network->servers.count(p)) return false;
    network->servers[p] = this;
    port = p;
    slots = slotCount;
    return true;
}

bool MemoryTransport::StartClient(const std::string& address, uint16_t serverPort) {
    Stop();
    if (address.empty() || serverPort == 0) return false;
    const int id = nextId++;
    const auto it = network->servers.find(serverPort);
    MemoryTransport* server = it == network->servers.end() ? nullptr : it->second;
    if (!server || static_cast<int>(server->links.size()) >= server->slots) {
        // A missing or full server still gives true; the caller learns of the refusal from Poll.
        Push(Event::Kind::Disconnected, id);
        return true;
    }
    // Accept stores the server's half and returns its id, which completes the client's half.
    links[id] = Link{server, server->Accept(*this, id)};
    Push(Event::Kind::Connected, id);
    return true;
}

int MemoryTransport::Accept(MemoryTransport& client, int clientId) {
    const int id = nextId++;
    links[id] = Link{&client, clientId};
    Push(Event::Kind::Connected, id);
    return id;
}

void MemoryTransport::Stop() {
    for (const auto& [id, link] : links) {
        // Erases from the remote's map, so the walk over our own stays valid.
        link.remote->links.erase(link.remoteId);
        link.remote->Push(Event::Kind::Disconnected, link.remoteId);
    }
    links.clear();
    inbox.clear();
    if (port) network->servers.erase(port);
    port = 0;
}

void MemoryTransport::Push(Event::Kind kind, int connection, Channel channel, std::vector<uint8_t> data) {
    inbox.push_back(Event{kind, connection, channel, std::move(data)});
}

bool MemoryTransport::Poll(Event& out) {
    if (inbox.empty()) return false;
    out = std::move(inbox.front());
    inbox.pop_front();
    return true;
}

bool MemoryTransport::Send(int connection, Channel channel, std::span<const uint8_t> data) {
    const auto it = links.find(connection);
    if (it == links.end()) return false;
    ++sent;
    it->second.remote->Push(Event::Kind::Received, it->second.remoteId, channel,
                            std::vector<uint8_t>(data.begin(), data.end()));
    return true;
}

void MemoryTransport::Drop(int connection) {
    const auto it = links.find(connection);
    if (it == links.end()) return;
    // Copied, because the erase below destroys the entry.
    const Link link = it->second;
    links.erase(it);
    link.remote->links.erase(link.remoteId);
    link.remote->Push(Event::Kind::Disconnected, link.remoteId);
}

void MemoryTransport::Disconnect(int connection, bool graceful) {
    if (!links.count(connection)) return;
    // Everything sent before is already in the remote's inbox, so it arrives ahead of the disconnect.
    Drop(connection);
    // Only a graceful disconnect is also reported to our own side.
    if (graceful) Push(Event::Kind::Disconnected, connection);
}
