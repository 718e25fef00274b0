/*
 * Reads the multi-byte fields on top of Take, which hands out either all the bytes asked for or
 * none.
 */
#include "Runtime/Net/NetReader.h"

int16_t NetReader::I16() {
    const uint8_t* at = Take(2);
    return at ? static_cast<int16_t>(static_cast<uint16_t>(at[0] | at[1] << 8)) : 0;
}

NetPad NetReader::Pad() {
    NetPad pad;
    const uint8_t* at = Take(NetPad::Size);
    // A cut pad comes out neutral as a whole, not half filled.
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
