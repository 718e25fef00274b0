#pragma once
#include "Engine/Net/NetTransport.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <random>

/// A transport wrapper that makes a connection slow and lossy, for testing on a good network. Every
/// send and disconnect request waits `oneWayMs` before it reaches the wrapped transport, and every
/// event from it waits as long before Poll hands it on, so this peer sees twice that added to its
/// round trip. Unreliable messages are lost with probability `loss` on the way out and again on the
/// way in; reliable messages and connection events never. Disconnects travel in the same queue as
/// messages, so a refusal sent before a kick still arrives first.
class LatencySimulator : public NetTransport {
public:
    /// milliseconds on some steady clock
    using Clock = std::function<double()>;

    LatencySimulator(std::unique_ptr<NetTransport> inner, int oneWayMs, float loss, uint32_t seed, Clock now);

    bool StartServer(uint16_t port, int slots) override;
    bool StartClient(const std::string& address, uint16_t port) override;
    /// Hands everything still queued to the wrapped transport first, in order, then stops it.
    void Stop() override;
    bool Poll(Event& out) override;
    bool Send(int connection, Channel channel, std::span<const uint8_t> data) override;
    void Disconnect(int connection, bool graceful) override;
    void Flush() override;
    uint16_t LocalPort() const override { return inner->LocalPort(); }
    int PacketSize() const override { return inner->PacketSize(); }

private:
    struct Pending {
        double due;
        /// a Received event here is a send request; a Disconnected one a disconnect request
        Event event;
        bool graceful = false;
    };
    void Release(bool all);
    void Gather();
    bool Lost(Channel channel);

    std::unique_ptr<NetTransport> inner;
    double delay;
    float loss;
    std::mt19937 rng;
    Clock now;
    std::deque<Pending> outgoing, incoming;
};
