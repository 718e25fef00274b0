#pragma once
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

/// Builds one framed message: a type byte, then fields. Integers are zig-zag coded variable-length
/// numbers, so small values of either sign take one byte; strings and byte arrays carry their length
/// the same way (-1 meaning missing).
class MessageWriter {
public:
    explicit MessageWriter(uint8_t type);

    void Int(int32_t v);
    void Bool(bool v);
    void String(std::string_view s);
    void MissingString() { Int(-1); }
    void Bytes(std::span<const uint8_t> data);

    const std::vector<uint8_t>& Data() const { return data; }
    std::vector<uint8_t> Take() { return std::move(data); }

private:
    void Unsigned(uint32_t v);
    std::vector<uint8_t> data;
};
