#pragma once
#include <cstdint>

/// Constants both ends of online play agree on.
struct NetProtocol {
    /// sent in the hello; a host accepts only its own
    static constexpr int Version = 3;
    /// UDP port of play on the local network
    static constexpr uint16_t Port = 7790;
    /// the host sends a state packet every this many ticks
    static constexpr int StateEvery = 2;
    /// inputs repeated in each guest input packet, so a lost packet costs nothing
    static constexpr int InputRedundancy = 10;
};
