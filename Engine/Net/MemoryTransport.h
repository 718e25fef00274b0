#pragma once
#include "Engine/Net/NetTransport.h"

#include <deque>
#include <map>
#include <memory>

/// An in-process transport for tests: servers listen on ports of a shared Network, clients connect to
/// them, and every message arrives in order at the receiver's next Poll. Deterministic, no sockets. A
/// connect to a port nobody listens on, or to a full server, ends in Disconnected, as a connect attempt
/// that times out does on the wire.
class MemoryTransport : public NetTransport {
public:
    /// The ports of one test's servers.
    class Network {
    private:
        friend class MemoryTransport;
        std::map<uint16_t, MemoryTransport*> servers;
        uint16_t nextPort = 50000;
    };

    explicit MemoryTransport(std::shared_ptr<Network> network);
    ~MemoryTransport() override;
    MemoryTransport(const MemoryTransport&) = delete;
    MemoryTransport& operator=(const MemoryTransport&) = delete;

    bool StartServer(uint16_t port, int slots) override;
    bool StartClient(const std::string& address, uint16_t port) override;
    void Stop() override;
    bool Poll(Event& out) override;
    bool Send(int connection, Channel channel, std::span<const uint8_t> data) override;
    void Disconnect(int connection, bool graceful) override;
    void Flush() override {}
    uint16_t LocalPort() const override { return port; }
    int PacketSize() const override { return 1372; }

    /// Messages sent through this transport so far (tests count them).
    int Sent() const { return sent; }

private:
    struct Link {
        MemoryTransport* remote;
        /// the id by which the remote side knows this connection
        int remoteId;
    };
    int Accept(MemoryTransport& client, int clientId);
    void Push(Event::Kind kind, int connection, Channel channel = Channel::Reliable,
              std::vector<uint8_t> data = {});
    void Drop(int connection);

    std::shared_ptr<Network> network;
    std::map<int, Link> links;
    std::deque<Event> inbox;
    uint16_t port = 0;
    int slots = 0;
    int nextId = 1;
    int sent = 0;
};
