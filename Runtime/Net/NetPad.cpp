/*
 * Converts car controls into signed bytes and button bits and back; the round trip loses
 * precision, so both ends must simulate the converted values to agree.
 */
#include "Runtime/Net/NetPad.h"

#include <algorithm>
#include <cmath>

int8_t NetPad::Q(float v) {
    // std::clamp passes NaN through, so test for it first; nearbyint rounds halves to even.
    if (std::isnan(v)) return 0;
    // 0.5 becomes 63.5 and rounds to 64, which Controls turns back into about 0.504.
    return static_cast<int8_t>(std::nearbyint(std::clamp(v, -1.0f, 1.0f) * 127.0f));
}

NetPad NetPad::From(const CarControls& c) {
    NetPad p;
    p.throttle = Q(c.throttle);
    p.steer = Q(c.steer);
    p.pitch = Q(c.pitch);
    p.roll = Q(c.roll);
    p.dodgeX = Q(c.dodge.x);
    p.dodgeY = Q(c.dodge.y);
    p.buttons = static_cast<uint8_t>((c.jump ? Jump : 0) | (c.boost ? Boost : 0) | (c.handbrake ? Handbrake : 0));
    return p;
}

CarControls NetPad::Controls() const {
    CarControls c;
    c.throttle = throttle / 127.0f;
    c.steer = steer / 127.0f;
    c.pitch = pitch / 127.0f;
    c.roll = roll / 127.0f;
    c.dodge = {dodgeX / 127.0f, dodgeY / 127.0f};
    c.jump = buttons & Jump;
    c.boost = buttons & Boost;
    c.handbrake = buttons & Handbrake;
    return c;
}

bool NetPad::Same(const NetPad& o) const {
    // Exact in all seven bytes, with no tolerance for a small axis difference.
    return *this == o;
}

NetPad NetPad::Canonical() const {
    // A signed byte can also hold -128, which Controls would turn into about -1.008.
    auto axis = [](int8_t v) { return std::max<int8_t>(v, -127); };
    NetPad p;
    p.throttle = axis(throttle);
    p.steer = axis(steer);
    p.pitch = axis(pitch);
    p.roll = axis(roll);
    p.dodgeX = axis(dodgeX);
    p.dodgeY = axis(dodgeY);
    p.buttons = buttons & (Jump | Boost | Handbrake);
    return p;
}
