/*
 * Delays traffic in two queues, one for requests going out and one for events coming in. Each
 * entry carries a due time, and since the delay is constant and the clock steady, the front is the
 * earliest. Queued requests move on only when Poll, Flush or Stop runs, so the owner has to keep
 * polling.
 */
#include "Engine/Net/LatencySimulator.h"

LatencySimulator::LatencySimulator(std::unique_ptr<NetTransport> inner, int oneWayMs, float loss,
                                   uint32_t seed, Clock now)
    : inner(std::move(inner)), delay(oneWayMs > 0 ? oneWayMs : 0), loss(loss), rng(seed), now(std::move(now)) {}

bool LatencySimulator::StartServer(uint16_t port, int slots) {
    outgoing.clear();
    incoming.clear();
    return inner->StartServer(port, slots);
}

bool LatencySimulator::StartClient(const std::string& address, uint16_t port) {
    outgoing.clear();
    incoming.clear();
    return inner->StartClient(address, port);
}

void LatencySimulator::Stop() {
    Release(true);
    inner->Flush();
    inner->Stop();
    incoming.clear();
}

bool LatencySimulator::Lost(Channel channel) {
    // Reliable traffic draws no random number, so it does not shift the seeded sequence of losses.
    if (channel != Channel::Unreliable || loss <= 0.0f) return false;
    return std::uniform_real_distribution<float>(0.0f, 1.0f)(rng) < loss;
}

void LatencySimulator::Release(bool all) {
    const double t = now();
    while (!outgoing.empty() && (all || outgoing.front().due <= t)) {
        Pending p = std::move(outgoing.front());
        outgoing.pop_front();
        if (p.event.kind == Event::Kind::Received)
            inner->Send(p.event.connection, p.event.channel, p.event.data);
        else
            inner->Disconnect(p.event.connection, p.graceful);
    }
}

void LatencySimulator::Gather() {
    Event ev;
    while (inner->Poll(ev)) {
        if (ev.kind == Event::Kind::Received && Lost(ev.channel)) continue;
        // The delay counts from this poll: an event gathered at 1000 ms with a delay of 50 is due
        // at 1050.
        incoming.push_back(Pending{now() + delay, std::move(ev)});
        // The move left ev in an unspecified state, so the next poll gets a fresh one.
        ev = Event{};
    }
}

bool LatencySimulator::Poll(Event& out) {
    Release(false);
    Gather();
    if (incoming.empty() || incoming.front().due > now()) return false;
    out = std::move(incoming.front().event);
    incoming.pop_front();
    return true;
}

bool LatencySimulator::Send(int connection, Channel channel, std::span<const uint8_t> data) {
    if (Lost(channel)) return true; // lost on the way: the sender cannot tell
    Event e{Event::Kind::Received, connection, channel, std::vector<uint8_t>(data.begin(), data.end())};
    outgoing.push_back(Pending{now() + delay, std::move(e)});
    // Means only that the message was queued; the result of the later inner Send is not reported.
    return true;
}

void LatencySimulator::Disconnect(int connection, bool graceful) {
    outgoing.push_back(Pending{now() + delay, Event{Event::Kind::Disconnected, connection, {}, {}}, graceful});
}

void LatencySimulator::Flush() {
    Release(false);
    inner->Flush();
}
