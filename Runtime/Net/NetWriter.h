#pragma once
#include "Engine/Core/Quaternion.h"
#include "Engine/Core/Vector3.h"
#include "Runtime/Net/NetPad.h"

#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

/// Writes little-endian fields into a fixed buffer that never grows; reuse one writer for many
/// messages, each begun with Reset. A write that does not fit writes nothing and marks the writer
/// overflowed until the next Reset, so a caller never ships a cut-off message.
class NetWriter {
public:
    static constexpr int Capacity = 2048;

    NetWriter();

    void Reset();
    void U8(uint8_t v) {
        if (uint8_t* at = Room(1)) at[0] = v;
    }
    void I8(int8_t v) { U8(static_cast<uint8_t>(v)); }
    void Bool(bool v) { U8(v ? 1 : 0); }
    void I16(int16_t v);
    void I32(int32_t v) {
        const auto u = static_cast<uint32_t>(v);
        if (uint8_t* at = Room(4))
            for (int i = 0; i < 4; ++i)
                at[i] = static_cast<uint8_t>(u >> (8 * i));
    }
    /// the raw IEEE-754 bits, so the value reads back bit for bit
    void F32(float v) { I32(std::bit_cast<int32_t>(v)); }
    void V3(Vector3 v) {
        F32(v.x);
        F32(v.y);
        F32(v.z);
    }
    /// x, y, z, w
    void Q4(Quaternion q) {
        F32(q.x);
        F32(q.y);
        F32(q.z);
        F32(q.w);
    }
    void Pad(const NetPad& p);
    void Bytes(std::span<const uint8_t> data);

    /// A copy of what was written; the writer may be reset at once.
    std::vector<uint8_t> ToArray() const;
    std::span<const uint8_t> Written() const { return {buffer->data(), static_cast<size_t>(length)}; }
    int Length() const { return length; }
    bool Overflowed() const { return overflowed; }

private:
    // In the header: a state body is about three hundred of these writes.
    uint8_t* Room(int n) {
        if (overflowed || n > Capacity - length) {
            overflowed = true;
            return nullptr;
        }
        uint8_t* at = buffer->data() + length;
        length += n;
        return at;
    }

    std::unique_ptr<std::array<uint8_t, Capacity>> buffer;
    int length = 0;
    bool overflowed = false;
};
