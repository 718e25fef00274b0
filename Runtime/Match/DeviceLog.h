#pragma once
#include "Engine/Core/Log.h"

#include <cstdint>
#include <string>
#include <string_view>

/// Writes "game.log" in the data folder so a phone's run can be read afterwards. It keeps the game's
/// tagged lines (NET, MATCH, PERF, LAUNCH, FLOW) and anything of warning level or worse, each with a
/// time stamp; the run before survives as "game.prev.log". Any thread may log: writes take one lock.
class DeviceLog {
public:
    static constexpr const char* FileName = "game.log";
    static constexpr const char* PreviousFileName = "game.prev.log";
    /// file size limit (bytes); the line that crosses it is still written whole, then logging stops
    static constexpr std::uintmax_t Cap = 4'000'000;
    /// Longest message written (bytes, as escaped); a longer one is cut and says so.
    static constexpr size_t MaxLine = 4096;
    /// Lines kept in memory until the file opens; later ones are only counted.
    static constexpr size_t MaxHeld = 256;

    /// Starts listening before the file can open: kept lines wait in memory and go into the file
    /// once Boot opens it, or are dropped when it cannot.
    static void Listen();
    /// Start-up hook before the first scene: moves the previous file aside, opens a fresh one with
    /// its header and the lines held since Listen, and listens to the engine log. Only a regular file
    /// is opened (a pipe or link in its place is refused with a warning). Does nothing when open.
    static void Boot();
    /// Path of the open file; "" until opened.
    static std::string PathNow();
    /// Whether a message of this level and text goes into the file.
    static bool Keeps(LogLevel level, std::string_view message);
    /// Stops listening, drops held lines and closes the file (tests; Boot opens it again).
    static void Close();
};
