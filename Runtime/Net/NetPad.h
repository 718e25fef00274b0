#pragma once
#include "Runtime/Match/CarInput.h"

#include <cstdint>

/// One tick of one seat's input in 7 bytes: six axes quantised to -127..127, then the buttons.
struct NetPad {
    static constexpr int Size = 7;
    static constexpr uint8_t Jump = 1, Boost = 2, Handbrake = 4;

    int8_t throttle = 0;
    int8_t steer = 0;
    int8_t pitch = 0;
    int8_t roll = 0;
    int8_t dodgeX = 0;
    int8_t dodgeY = 0;
    uint8_t buttons = 0;

    /// One axis: clamped to -1..1, times 127, halves to even; NaN gives 0.
    static int8_t Q(float v);
    static NetPad From(const CarControls& c);
    /// Each axis byte / 127, unclamped.
    CarControls Controls() const;
    bool Same(const NetPad& o) const;
    /// The form a sender of ours can produce: axes -127..127, no button bits beyond the three. Pads
    /// read from a peer go through it, so no one drives past full throttle or passes on stray bits.
    NetPad Canonical() const;

    bool operator==(const NetPad&) const = default;
};
