#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

/// Reads the fields of one framed message (see MessageWriter). Nothing is trusted: a field that runs
/// past the end, an over-long number, a length below -1 or above the caller's cap marks the reader
/// failed, and every later read gives an empty value. Check Ok (and Done) once at the end.
class MessageReader {
public:
    explicit MessageReader(std::span<const uint8_t> data);

    /// the type byte; 0 for an empty message
    uint8_t Type() const { return type; }
    int32_t Int();
    bool Bool();
    /// nullopt for a missing string (and on failure)
    std::optional<std::string> String(int maxBytes);
    std::optional<std::vector<uint8_t>> Bytes(int maxBytes);

    bool Ok() const { return !failed; }
    /// every byte read, nothing failed
    bool Done() const { return !failed && p == b.size(); }

private:
    /// the length field of a string or array: -1 missing, -2 refused
    int64_t Length(int maxBytes);
    bool Fail();

    std::span<const uint8_t> b;
    size_t p = 0;
    uint8_t type = 0;
    bool failed = false;
};
