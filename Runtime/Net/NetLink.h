#pragma once
#include "Engine/Core/Event.h"
#include "Engine/Net/NetTransport.h"
#include "Engine/Net/RelayRendezvous.h"
#include "Runtime/Net/NetMessages.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

/// Carries online play between a host and its guests (at most MaxGuests): it starts and stops the
/// transport (ENet on the local network, or ENet found through the online service's rendezvous), keeps
/// the host's table of accepted guests, turns connection changes into events and sends each message on
/// its channel. It knows nothing of seats or worlds. Main thread only: events are raised from Poll,
/// which runs in the frame's input stage once the link is built; Flush runs before the frame is drawn.
class NetLink {
public:
    static constexpr int MaxGuests = 3;
    /// the relay's socket name
    static constexpr const char* SocketName = "Vorbund";
    /// the rate the session ticks at; the link flushes once per frame, after the frame's ticks
    static constexpr int TickRate = 120;

    /// Test switches, set only by launch options: simulated round trip (ms) and loss of unreliable
    /// messages (0..1); 0 is off.
    static inline int FakePingMs = 0;
    static inline float FakeLoss = 0.0f;

    enum class Kind { Lan, Relay };
    /// Makes the transport a start operation builds on. Unset, the link uses ENet, or for the relay
    /// ENet through Rendezvous. Tests put an in-memory transport here.
    static inline std::function<std::unique_ptr<NetTransport>(Kind kind)> MakeTransport;
    /// Where the relay transport registers and looks up hosts: the lobby service, set at start-up.
    /// Unset or null, rooms cannot open through the relay.
    static inline std::function<RelayRendezvous*()> Rendezvous;

    /// The one link of the game, made on first use; Current instead while it is set.
    static NetLink& Get();
    /// Tests that run a host and a guest in one process point this at the link of the side whose turn
    /// it is.
    static inline NetLink* Current = nullptr;

    NetLink() = default;
    ~NetLink();
    NetLink(const NetLink&) = delete;
    NetLink& operator=(const NetLink&) = delete;

    bool HostOnline();
    bool JoinOnline(const std::string& hostUserId);
    bool Host(uint16_t port);
    bool Join(const std::string& address, uint16_t port);
    /// Ends every connection (telling the peers) and forgets the transport. Raises nothing.
    void Stop();

    /// Delivers what arrived; the frame loop calls it once the link is built.
    void Poll();
    /// Puts what was sent on the wire; the frame loop calls it before drawing.
    void Flush();

    /// guest: sent from the Connected handler
    void SendHello(const NetHello& h);
    /// guest, only while connected
    void SendSeat(const NetSeat& s);
    void SendInputs(std::span<const uint8_t> data);
    /// host, to one accepted guest; nothing for an unknown id
    void SendWelcome(int id, const NetWelcome& w);
    void SendState(int id, std::span<const uint8_t> data);
    /// Ends a guest's connection once what was sent to it has gone out.
    void Kick(int id);

    bool IsHost() const { return isHost; }
    bool IsGuest() const { return isGuest; }
    bool HasGuest() const { return !guests.empty(); }
    int GuestCount() const { return static_cast<int>(guests.size()); }
    bool GuestConnected() const { return guestConnected; }
    const std::string& Status() const { return status; }
    bool Online() const { return online; }
    bool Built() const { return transport != nullptr; }
    /// the port a running host listens on (the system's pick for port 0 and online rooms), else 0
    uint16_t Port() const { return transport ? transport->LocalPort() : 0; }

    // host side
    Event<int, const NetHello&> HelloReceived;
    Event<int, const std::vector<uint8_t>&> InputsReceived;
    Event<int, const NetSeat&> SeatReceived;
    Event<int> GuestLeft;
    // guest side
    Event<> Connected;
    Event<const NetWelcome&> WelcomeReceived;
    Event<const std::vector<uint8_t>&> StateReceived;
    Event<const std::string&> Lost;

private:
    void Build(Kind kind);
    void SetStatus(std::string text);
    void OnHostEvent(NetTransport::Event& e);
    void OnGuestEvent(NetTransport::Event& e);
    void Send(int connection, NetTransport::Channel channel, const NetMessage& m);

    std::unique_ptr<NetTransport> transport;
    std::set<int> guests;
    /// the guest's connection to its host, -1 until it is up
    int server = -1;
    bool isHost = false;
    bool isGuest = false;
    bool guestConnected = false;
    bool online = false;
    std::string status;
    int pollHook = 0;
    int flushHook = 0;
    /// changes whenever the transport is replaced, so Poll stops when a handler restarts the link
    unsigned generation = 0;
};
