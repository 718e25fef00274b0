#include "Runtime/Net/NetReader.h"

#include <bit>
#include <cmath>

const uint8_t* NetReader::Take(size_t n) {
    if (failed || n > b.size() - p) {
        failed = true;
        return nullptr;
    }
    const uint8_t* at = b.data() + p;
    p += n;
    return at;
}

uint8_t NetReader::U8() {
    const uint8_t* at = Take(1);
    return at ? at[0] : 0;
}

int16_t NetReader::I16() {
    const uint8_t* at = Take(2);
    return at ? static_cast<int16_t>(static_cast<uint16_t>(at[0] | at[1] << 8)) : 0;
}

int32_t NetReader::I32() {
    const uint8_t* at = Take(4);
    if (!at) return 0;
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i)
        u |= static_cast<uint32_t>(at[i]) << (8 * i);
    return static_cast<int32_t>(u);
}

float NetReader::F32() {
    const float v = std::bit_cast<float>(I32());
    if (!std::isfinite(v)) nonFinite = true;
    return v;
}

Vector3 NetReader::V3() {
    const float x = F32(), y = F32(), z = F32();
    return {x, y, z};
}

Quaternion NetReader::Q4() {
    const float x = F32(), y = F32(), z = F32(), w = F32();
    return {x, y, z, w};
}

NetPad NetReader::Pad() {
    NetPad pad;
    const uint8_t* at = Take(NetPad::Size);
    if (!at) return pad;
    pad.throttle = static_cast<int8_t>(at[0]);
    pad.steer = static_cast<int8_t>(at[1]);
    pad.pitch = static_cast<int8_t>(at[2]);
    pad.roll = static_cast<int8_t>(at[3]);
    pad.dodgeX = static_cast<int8_t>(at[4]);
    pad.dodgeY = static_cast<int8_t>(at[5]);
    pad.buttons = at[6];
    return pad;
}

void NetReader::Skip(int n) {
    if (n > 0) Take(static_cast<size_t>(n));
}
