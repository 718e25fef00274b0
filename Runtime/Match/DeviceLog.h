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

    /// Start-up hook before the first scene: keeps the previous file, opens a fresh one with its
    /// header and starts listening to the engine log. Does nothing when the file is open already.
    static void Boot();
    /// Nothing to do: the file opens at start-up. Kept for callers that make sure of it.
    static void Ensure() {}
    /// Path of the open file; "" until opened.
    static std::string PathNow();
    /// Whether a message of this level and text goes into the file.
    static bool Keeps(LogLevel level, std::string_view message);
    /// Stops listening and closes the file (tests; Boot opens it again).
    static void Close();
};
