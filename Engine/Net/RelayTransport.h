#pragma once
#include "Engine/Net/EnetTransport.h"
#include "Engine/Net/RelayRendezvous.h"

#include <deque>
#include <memory>
#include <string>

/// The online transport: ENet on a port the system picks, found through the online service's
/// rendezvous instead of a typed address. A host registers its port under the socket name; a guest
/// names the host's user id in place of an address, and connects once the rendezvous has resolved it.
/// Unreliable messages above the relay's datagram limit are refused, so that what works here works
/// through a real relay too.
class RelayTransport : public NetTransport {
public:
    /// the largest unreliable message a relay carries (bytes)
    static constexpr int MaxUnreliableBytes = 1170;

    /// The rendezvous must outlive this transport; null leaves it unable to start.
    RelayTransport(std::string socketName, RelayRendezvous* rendezvous, std::string bindAddress = "0.0.0.0");
    ~RelayTransport() override;

    /// The port is ignored: the server listens on any free one and registers it.
    bool StartServer(uint16_t port, int slots) override;
    /// address: the host's user id; the port is ignored.
    bool StartClient(const std::string& hostUserId, uint16_t port) override;
    void Stop() override;
    bool Poll(Event& out) override;
    bool Send(int connection, Channel channel, std::span<const uint8_t> data) override;
    void Disconnect(int connection, bool graceful) override { enet.Disconnect(connection, graceful); }
    void Flush() override { enet.Flush(); }
    uint16_t LocalPort() const override { return enet.LocalPort(); }
    int PacketSize() const override;

private:
    void Resolved(const std::optional<RelayRendezvous::Endpoint>& endpoint);

    std::string socketName;
    RelayRendezvous* rendezvous;
    EnetTransport enet;
    bool registered = false;
    bool warnedSize = false;
    std::deque<Event> failures;
    /// expires at Stop, so that a late answer to a stopped connect does nothing
    std::shared_ptr<int> attempt;
};
