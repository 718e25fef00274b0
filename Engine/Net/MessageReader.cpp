/*
 * Decodes the fields of one message from a borrowed span, so the bytes must outlive the reader.
 * The constructor takes the type byte, then each read moves the shared cursor p forward, so fields
 * must be read in the order they were written. The cursor never passes the end.
 */
#include "Engine/Net/MessageReader.h"

MessageReader::MessageReader(std::span<const uint8_t> data) : b(data) {
    if (b.empty()) {
        failed = true;
        return;
    }
    type = b[0];
    p = 1;
}

bool MessageReader::Fail() {
    failed = true;
    return false;
}

int32_t MessageReader::Int() {
    if (failed) return 0;
    uint32_t u = 0;
    for (int i = 0; i < 5; ++i) {
        if (p >= b.size()) return Fail();
        const uint8_t byte = b[p++];
        // the fifth byte holds only the top four bits of 32
        if (i == 4 && byte > 0x0F) return Fail();
        u |= static_cast<uint32_t>(byte & 0x7F) << (7 * i);
        // Undoes the zig-zag code, where the low bit holds the sign: 4 gives 2, and 3 gives 1 with
        // all its bits flipped, which is -2.
        if (!(byte & 0x80)) return static_cast<int32_t>((u >> 1) ^ (0u - (u & 1)));
    }
    return Fail();
}

bool MessageReader::Bool() {
    if (failed || p >= b.size()) return Fail();
    const uint8_t v = b[p++];
    if (v > 1) return Fail();
    return v == 1;
}

int64_t MessageReader::Length(int maxBytes) {
    const int32_t n = Int();
    if (failed) return -2;
    if (n == -1) return -1;
    // Int leaves p at or before the end, so the subtraction cannot wrap.
    if (n < -1 || n > maxBytes || static_cast<size_t>(n) > b.size() - p) {
        Fail();
        return -2;
    }
    return n;
}

std::optional<std::string> MessageReader::String(int maxBytes) {
    const int64_t n = Length(maxBytes);
    if (n < 0) return std::nullopt;
    std::string s(reinterpret_cast<const char*>(b.data() + p), static_cast<size_t>(n));
    p += static_cast<size_t>(n);
    return s;
}

std::optional<std::vector<uint8_t>> MessageReader::Bytes(int maxBytes) {
    const int64_t n = Length(maxBytes);
    if (n < 0) return std::nullopt;
    std::vector<uint8_t> v(b.begin() + static_cast<std::ptrdiff_t>(p),
                           b.begin() + static_cast<std::ptrdiff_t>(p + static_cast<size_t>(n)));
    p += static_cast<size_t>(n);
    return v;
}
