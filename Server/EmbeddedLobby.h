#pragma once
#include <cstdint>

/// A lobby server inside the game, for online play on one machine with no set-up: in memory, on
/// 127.0.0.1, serviced on a thread of its own. Other game processes on the machine find it at its
/// port, as they would find vorbund-lobbyd.
class EmbeddedLobby {
public:
    /// Starts it once per process, on the given port when that is free, else on any free one; returns
    /// the port, 0 when it could not start. Later calls return the running server's port.
    static std::uint16_t Start(std::uint16_t port);
    /// Stops it (at quit); its lobbies end with it.
    static void Stop();
    static bool Running();
};
