#pragma once
#include "Engine/Core/Quaternion.h"
#include "Engine/Core/Vector3.h"
#include "Runtime/Net/NetPad.h"

#include <bit>
#include <cstdint>
#include <span>

/// Reads little-endian fields back (see NetWriter). It never reads past the end: a read that does not
/// fit gives zero and marks the reader failed, which the caller checks once at the end. The data must
/// outlive the reader.
class NetReader {
public:
    explicit NetReader(std::span<const uint8_t> data) : b(data) {}

    /// bytes not yet read
    int Left() const { return static_cast<int>(b.size() - p); }
    int Position() const { return static_cast<int>(p); }
    bool Failed() const { return failed; }
    /// some float read was NaN or infinite (a peer of ours never sends one)
    bool SawNonFinite() const { return nonFinite; }

    uint8_t U8() {
        const uint8_t* at = Take(1);
        return at ? at[0] : 0;
    }
    int8_t I8() { return static_cast<int8_t>(U8()); }
    /// any non-zero byte is true
    bool Bool() { return U8() != 0; }
    int16_t I16();
    int32_t I32() {
        const uint8_t* at = Take(4);
        if (!at) return 0;
        return static_cast<int32_t>(at[0] | at[1] << 8 | at[2] << 16 | static_cast<uint32_t>(at[3]) << 24);
    }
    float F32() {
        const auto bits = static_cast<uint32_t>(I32());
        // all exponent bits set: an infinity or a NaN
        if ((bits & 0x7F800000u) == 0x7F800000u) nonFinite = true;
        return std::bit_cast<float>(bits);
    }
    Vector3 V3() {
        const float x = F32(), y = F32(), z = F32();
        return {x, y, z};
    }
    Quaternion Q4() {
        const float x = F32(), y = F32(), z = F32(), w = F32();
        return {x, y, z, w};
    }
    NetPad Pad();
    void Skip(int n);

private:
    // In the header: a state packet is about three hundred of these reads.
    const uint8_t* Take(size_t n) {
        if (failed || n > b.size() - p) {
            failed = true;
            return nullptr;
        }
        const uint8_t* at = b.data() + p;
        p += n;
        return at;
    }

    std::span<const uint8_t> b;
    size_t p = 0;
    bool failed = false;
    bool nonFinite = false;
};
