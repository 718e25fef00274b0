/*
 * Stores fields least significant byte first, each write reserving its whole size through Room
 * before touching the buffer.
 */
#include "Runtime/Net/NetWriter.h"

#include <cstring>

NetWriter::NetWriter() : buffer(std::make_unique<std::array<uint8_t, Capacity>>()) {}

void NetWriter::Reset() {
    length = 0;
    overflowed = false;
}

void NetWriter::I16(int16_t v) {
    const auto u = static_cast<uint16_t>(v);
    if (uint8_t* at = Room(2)) {
        at[0] = static_cast<uint8_t>(u);
        at[1] = static_cast<uint8_t>(u >> 8);
    }
}

void NetWriter::Pad(const NetPad& p) {
    if (uint8_t* at = Room(NetPad::Size)) {
        const int8_t axes[] = {p.throttle, p.steer, p.pitch, p.roll, p.dodgeX, p.dodgeY};
        for (int i = 0; i < 6; ++i)
            at[i] = static_cast<uint8_t>(axes[i]);
        at[6] = p.buttons;
    }
}

void NetWriter::Bytes(std::span<const uint8_t> data) {
    // Compared as size_t before the cast to int, since a huge size could turn negative and pass
    // Room.
    if (data.size() > static_cast<size_t>(Capacity)) {
        overflowed = true;
        return;
    }
    // An empty span may hold a null pointer, which memcpy must not get even for zero bytes.
    if (uint8_t* at = Room(static_cast<int>(data.size())); at && !data.empty())
        std::memcpy(at, data.data(), data.size());
}

std::vector<uint8_t> NetWriter::ToArray() const {
    return {buffer->begin(), buffer->begin() + length};
}
