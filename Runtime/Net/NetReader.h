#pragma once
#include "Engine/Core/Quaternion.h"
#include "Engine/Core/Vector3.h"
#include "Runtime/Net/NetPad.h"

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

    uint8_t U8();
    int8_t I8() { return static_cast<int8_t>(U8()); }
    /// any non-zero byte is true
    bool Bool() { return U8() != 0; }
    int16_t I16();
    int32_t I32();
    float F32();
    Vector3 V3();
    Quaternion Q4();
    NetPad Pad();
    void Skip(int n);

private:
    const uint8_t* Take(size_t n);

    std::span<const uint8_t> b;
    size_t p = 0;
    bool failed = false;
    bool nonFinite = false;
};
