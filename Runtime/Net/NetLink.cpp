/*
 * Runs one session at a time over a NetTransport. A start operation stops the old session, builds
 * a transport, takes its role and then starts it; Build also hooks Poll and Flush into the frame
 * loop. Poll passes transport events by role to OnHostEvent or OnGuestEvent, which decode messages
 * and raise the link's own events, while the Send methods encode and go the other way. A handler
 * may stop or restart the link, so nothing after a Raise may rely on the transport.
 */
#include "Runtime/Net/NetLink.h"

#include "Engine/Core/FrameLoop.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Time.h"
#include "Engine/Core/Trim.h"
#include "Engine/Net/EnetTransport.h"
#include "Engine/Net/LatencySimulator.h"
#include "Engine/Net/RelayTransport.h"

#include <fmt/format.h>

namespace {
/// After the input devices' pump, before the fixed steps.
constexpr int PollOrder = 100;
/// After the frame's sends, before the scene is drawn.
constexpr int FlushOrder = -100;
} // namespace

NetLink& NetLink::Get() {
    static NetLink instance;
    return Current ? *Current : instance;
}

// The frame hooks capture this, so they must be removed before the link is gone.
NetLink::~NetLink() {
    Stop();
}

void NetLink::SetStatus(std::string text) {
    status = std::move(text);
    Log::Info("NET " + status);
}

void NetLink::Build(Kind kind) {
    // An existing transport is kept whatever kind is asked for, which is why the start operations
    // call Stop first.
    if (transport) return;
    ++generation;
    online = kind == Kind::Relay;
    if (MakeTransport) transport = MakeTransport(kind);
    if (!transport) {
        if (online)
            transport = std::make_unique<RelayTransport>(SocketName, Rendezvous ? Rendezvous() : nullptr);
        else
            transport = std::make_unique<EnetTransport>();
    }
    if (FakePingMs > 0 || FakeLoss > 0) {
        // Integer division: a ping of 75 gives 37 ms each way.
        const int oneWay = FakePingMs / 2;
        transport = std::make_unique<LatencySimulator>(std::move(transport), oneWay, FakeLoss, 7790u,
                                                       [] { return Time::realtimeSinceStartup * 1000.0; });
        Log::Infof("NET fake connection: +{} ms each way (ping +{}), {:.0f} % unreliable packets lost", oneWay,
                   FakePingMs, FakeLoss * 100.0f);
    }
    pollHook = FrameLoop::AddHook(FrameLoop::Stage::Input, [this](float) { Poll(); }, PollOrder);
    flushHook = FrameLoop::AddHook(FrameLoop::Stage::Render, [this](float) { Flush(); }, FlushOrder);
    if (online)
        Log::Infof("NET link: tick rate {}, relay P2P (online)", TickRate);
    else
        Log::Infof("NET link: tick rate {}, LAN UDP, {} bytes per packet on the reliable channel", TickRate,
                   transport->PacketSize());
}

bool NetLink::HostOnline() {
    Stop();
    Build(Kind::Relay);
    // Set after Stop, which clears both roles. If the start fails, the role, transport and hooks
    // stay until the next Stop.
    isHost = true;
    const bool ok = transport->StartServer(0, MaxGuests + 1);
    SetStatus(ok ? "HOSTING ONLINE" : "COULD NOT OPEN THE ONLINE ROOM");
    return ok;
}

bool NetLink::JoinOnline(const std::string& hostUserId) {
    Stop();
    Build(Kind::Relay);
    isGuest = true;
    const bool ok = transport->StartClient(hostUserId, 0);
    SetStatus(ok ? "CONNECTING ONLINE" : "COULD NOT REACH THE HOST");
    return ok;
}

bool NetLink::Host(uint16_t port) {
    Stop();
    Build(Kind::Lan);
    isHost = true;
    // One slot beyond the limit, so a fourth guest is told no at once instead of waiting for a time-out.
    const bool ok = transport->StartServer(port, MaxGuests + 1);
    SetStatus(ok ? fmt::format("HOSTING ON PORT {}", port) : fmt::format("COULD NOT OPEN PORT {}", port));
    return ok;
}

bool NetLink::Join(const std::string& address, uint16_t port) {
    Stop();
    Build(Kind::Lan);
    isGuest = true;
    const bool ok = transport->StartClient(Trim(address), port);
    SetStatus(ok ? fmt::format("CONNECTING TO {}:{}", address, port) : "COULD NOT START");
    return ok;
}

void NetLink::Stop() {
    if (transport) {
        // Ends a Poll loop that may be running further up the stack, when a handler called Stop.
        ++generation;
        transport->Stop();
        transport.reset();
        FrameLoop::RemoveHook(pollHook);
        FrameLoop::RemoveHook(flushHook);
        pollHook = flushHook = 0;
        guests.clear();
        server = -1;
        online = false;
        status.clear();
        guestConnected = false;
    }
    isHost = isGuest = false;
}

void NetLink::Poll() {
    // If a Lost handler calls Join, Stop and Build each raise generation, say from 5 to 7, so the
    // loop ends although transport is set again. The new transport is first polled on the next
    // call.
    const unsigned gen = generation;
    NetTransport::Event e;
    while (transport && gen == generation && transport->Poll(e)) {
        if (isHost)
            OnHostEvent(e);
        else if (isGuest)
            OnGuestEvent(e);
    }
}

void NetLink::Flush() {
    if (transport) transport->Flush();
}

void NetLink::OnHostEvent(NetTransport::Event& e) {
    using Kind = NetTransport::Event::Kind;
    const int id = e.connection;
    switch (e.kind) {
    case Kind::Connected:
        if (GuestCount() >= MaxGuests) {
            // The fourth guest arrives with three in. Its id is not put into guests, so its later
            // messages and its Disconnected event are ignored below.
            transport->Disconnect(id, false);
            Log::Infof("NET guest {} refused: the room is full", id);
            return;
        }
        guests.insert(id);
        Log::Infof("NET guest connected (id {}, {} in)", id, GuestCount());
        return;
    case Kind::Disconnected:
        if (!guests.erase(id)) return;
        Log::Infof("NET guest {} left ({} in)", id, GuestCount());
        GuestLeft.Raise(id);
        return;
    case Kind::Received:
        break;
    }
    if (!guests.count(id)) return;
    std::optional<NetMessage> m = NetMessages::Decode(e.data);
    if (!m) {
        Log::Warningf("NET guest {} sent a malformed message ({} bytes)", id, e.data.size());
        return;
    }
    // A valid message of a kind meant for guests matches no branch and is dropped, as are empty
    // inputs.
    if (const auto* h = std::get_if<NetHello>(&*m))
        HelloReceived.Raise(id, *h);
    else if (const auto* in = std::get_if<NetInputs>(&*m); in && !in->Data.empty())
        InputsReceived.Raise(id, in->Data);
    else if (const auto* s = std::get_if<NetSeat>(&*m))
        SeatReceived.Raise(id, *s);
}

void NetLink::OnGuestEvent(NetTransport::Event& e) {
    using Kind = NetTransport::Event::Kind;
    switch (e.kind) {
    case Kind::Connected:
        // Set before Connected is raised, because SendHello, called from its handler, sends
        // nothing while server is -1.
        server = e.connection;
        guestConnected = true;
        SetStatus("CONNECTED");
        Log::Info("NET connected to the host");
        Connected.Raise();
        return;
    case Kind::Disconnected: {
        // Before the connection is up server is -1, so a disconnect of whatever id counts as the
        // failed attempt; afterwards another connection's is ignored.
        if (server >= 0 && e.connection != server) return;
        server = -1;
        // A local copy, taken before guestConnected is cleared. Raising status itself would hand
        // out a reference to text that Stop, called by a handler, empties.
        const std::string why = guestConnected ? "CONNECTION LOST" : "NO HOST THERE";
        guestConnected = false;
        SetStatus(why);
        Lost.Raise(why);
        return;
    }
    case Kind::Received:
        break;
    }
    if (e.connection != server) return;
    std::optional<NetMessage> m = NetMessages::Decode(e.data);
    if (!m) {
        Log::Warningf("NET the host sent a malformed message ({} bytes)", e.data.size());
        return;
    }
    if (const auto* w = std::get_if<NetWelcome>(&*m))
        WelcomeReceived.Raise(*w);
    else if (const auto* st = std::get_if<NetStatePacket>(&*m); st && !st->Data.empty())
        StateReceived.Raise(st->Data);
}

// Checks the transport but not the connection, which the callers have tested against server or
// guests.
void NetLink::Send(int connection, NetTransport::Channel channel, const NetMessage& m) {
    if (!transport) return;
    const std::vector<uint8_t> bytes = NetMessages::Encode(m);
    transport->Send(connection, channel, bytes);
}

void NetLink::SendHello(const NetHello& h) {
    if (isGuest && server >= 0) Send(server, NetTransport::Channel::Reliable, h);
}

void NetLink::SendSeat(const NetSeat& s) {
    if (isGuest && guestConnected) Send(server, NetTransport::Channel::Reliable, s);
}

// The bytes are copied into the message, so the caller may reuse its buffer afterwards.
void NetLink::SendInputs(std::span<const uint8_t> data) {
    if (isGuest && guestConnected)
        Send(server, NetTransport::Channel::Unreliable, NetInputs{{data.begin(), data.end()}});
}

void NetLink::SendWelcome(int id, const NetWelcome& w) {
    if (isHost && guests.count(id)) Send(id, NetTransport::Channel::Reliable, w);
}

void NetLink::SendState(int id, std::span<const uint8_t> data) {
    if (isHost && guests.count(id))
        Send(id, NetTransport::Channel::Unreliable, NetStatePacket{{data.begin(), data.end()}});
}

// The id stays in guests, and counts towards MaxGuests, until the Disconnected event reaches
// OnHostEvent, which then raises GuestLeft.
void NetLink::Kick(int id) {
    if (isHost && transport && guests.count(id)) transport->Disconnect(id, true);
}
