/*
 * Appends each field straight to one byte buffer, so the calls fix the order in which the fields
 * must be read.
 */
#include "Engine/Net/MessageWriter.h"

MessageWriter::MessageWriter(uint8_t type) {
    data.reserve(64);
    data.push_back(type);
}

void MessageWriter::Unsigned(uint32_t v) {
    while (v >= 0x80) {
        // The cast keeps the low eight bits: 300 becomes AC 02 in hex.
        data.push_back(static_cast<uint8_t>(v | 0x80));
        v >>= 7;
    }
    data.push_back(static_cast<uint8_t>(v));
}

void MessageWriter::Int(int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    // Zig-zag: -1 becomes 1, 1 becomes 2, -2 becomes 3.
    Unsigned((u << 1) ^ (v < 0 ? 0xFFFFFFFFu : 0u));
}

void MessageWriter::Bool(bool v) {
    data.push_back(v ? 1 : 0);
}

void MessageWriter::String(std::string_view s) {
    Int(static_cast<int32_t>(s.size()));
    data.insert(data.end(), s.begin(), s.end());
}

void MessageWriter::Bytes(std::span<const uint8_t> bytes) {
    Int(static_cast<int32_t>(bytes.size()));
    data.insert(data.end(), bytes.begin(), bytes.end());
}
