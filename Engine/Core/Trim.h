#pragma once
#include <string>
#include <string_view>

/// The text without the blanks (space, tab, line ends, vertical tab, form feed) at either end.
inline std::string Trim(std::string_view s) {
    constexpr std::string_view blanks = " \t\r\n\v\f";
    const size_t first = s.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return std::string(s.substr(first, s.find_last_not_of(blanks) - first + 1));
}
