#pragma once
#include "Engine/Net/NetTransport.h"

#include <map>
#include <string>

struct _ENetHost;
struct _ENetPeer;

/// The UDP transport on ENet. Channel 0 is reliable and ordered, channel 1 unreliable and sequenced
/// (a late older datagram is dropped). Addresses are numeric IPv4 only, so a typed address never
/// blocks the main thread on a name lookup.
class EnetTransport : public NetTransport {
public:
    /// a connection that stays silent this long is dropped, and a connect attempt gives up (ms)
    static constexpr int TimeoutMs = 10000;
    /// the most one message may hold (bytes); ENet's default would let a peer make us buffer 32 MB
    static constexpr int MaxMessageBytes = 4096;
    /// the most a peer may keep us holding in partly received messages (bytes)
    static constexpr int MaxWaitingBytes = 64 * 1024;

    /// bindAddress: the numeric address a server listens on ("0.0.0.0" for every interface).
    explicit EnetTransport(std::string bindAddress = "0.0.0.0");
    ~EnetTransport() override;
    EnetTransport(const EnetTransport&) = delete;
    EnetTransport& operator=(const EnetTransport&) = delete;

    bool StartServer(uint16_t port, int slots) override;
    bool StartClient(const std::string& address, uint16_t port) override;
    void Stop() override;
    bool Poll(Event& out) override;
    bool Send(int connection, Channel channel, std::span<const uint8_t> data) override;
    void Disconnect(int connection, bool graceful) override;
    void Flush() override;
    uint16_t LocalPort() const override;
    int PacketSize() const override;

private:
    bool MakeHost(const std::string* bind, uint16_t port, int slots);
    int Adopt(_ENetPeer* peer);
    _ENetPeer* PeerOf(int connection) const;

    std::string bindAddress;
    _ENetHost* host = nullptr;
    bool server = false;
    std::map<int, _ENetPeer*> peers;
    int nextId = 1;
};
