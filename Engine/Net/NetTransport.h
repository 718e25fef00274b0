#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

/// A message transport between one server and its client connections: a reliable ordered channel, an
/// unreliable sequenced channel, per-connection sends and connection events. Main thread only: events
/// come out of Poll, never from another thread.
class NetTransport {
public:
    enum class Channel : uint8_t { Reliable = 0, Unreliable = 1 };

    struct Event {
        enum class Kind : uint8_t { Connected, Disconnected, Received };
        Kind kind = Kind::Received;
        /// the connection's id on this side; a client knows its server by the id of its Connected event
        int connection = 0;
        Channel channel = Channel::Reliable;
        /// the message bytes of a Received event
        std::vector<uint8_t> data;
    };

    virtual ~NetTransport() = default;

    /// Listens on the port (0: any free one) with room for `slots` connections at once. False when the
    /// port cannot be opened.
    virtual bool StartServer(uint16_t port, int slots) = 0;
    /// Starts connecting; the outcome arrives as Connected, or as Disconnected when nothing answers.
    /// False when the attempt cannot even start (a malformed address, no socket).
    virtual bool StartClient(const std::string& address, uint16_t port) = 0;
    /// Ends every connection at once, telling the peers, and closes the socket. No events follow.
    virtual void Stop() = 0;
    /// The next event, false when there is none now. Call until false once per frame.
    virtual bool Poll(Event& out) = 0;
    /// Queues one message; false (and nothing sent) for an unknown connection or a refused size.
    virtual bool Send(int connection, Channel channel, std::span<const uint8_t> data) = 0;
    /// Graceful: what is queued still goes out before the connection ends, and a Disconnected event
    /// follows on both sides. Immediate: the peer is told at once and no event follows here.
    virtual void Disconnect(int connection, bool graceful) = 0;
    /// Puts everything queued on the wire now.
    virtual void Flush() = 0;
    /// The port a running server listens on, 0 otherwise.
    virtual uint16_t LocalPort() const = 0;
    /// The largest message that travels in one datagram, bytes.
    virtual int PacketSize() const = 0;
};
