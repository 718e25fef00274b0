#include "Runtime/Net/NetWriter.h"

#include <bit>
#include <cstring>

NetWriter::NetWriter() : buffer(std::make_unique<std::array<uint8_t, Capacity>>()) {}

void NetWriter::Reset() {
    length = 0;
    overflowed = false;
}

uint8_t* NetWriter::Room(int n) {
    if (overflowed || n > Capacity - length) {
        overflowed = true;
        return nullptr;
    }
    uint8_t* at = buffer->data() + length;
    length += n;
    return at;
}

void NetWriter::U8(uint8_t v) {
    if (uint8_t* at = Room(1)) at[0] = v;
}

void NetWriter::I16(int16_t v) {
    const auto u = static_cast<uint16_t>(v);
    if (uint8_t* at = Room(2)) {
        at[0] = static_cast<uint8_t>(u);
        at[1] = static_cast<uint8_t>(u >> 8);
    }
}

void NetWriter::I32(int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    if (uint8_t* at = Room(4))
        for (int i = 0; i < 4; ++i)
            at[i] = static_cast<uint8_t>(u >> (8 * i));
}

void NetWriter::F32(float v) {
    I32(std::bit_cast<int32_t>(v));
}

void NetWriter::V3(Vector3 v) {
    F32(v.x);
    F32(v.y);
    F32(v.z);
}

void NetWriter::Q4(Quaternion q) {
    F32(q.x);
    F32(q.y);
    F32(q.z);
    F32(q.w);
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
    if (data.size() > static_cast<size_t>(Capacity)) {
        overflowed = true;
        return;
    }
    if (uint8_t* at = Room(static_cast<int>(data.size())); at && !data.empty())
        std::memcpy(at, data.data(), data.size());
}

std::vector<uint8_t> NetWriter::ToArray() const {
    return {buffer->begin(), buffer->begin() + length};
}
