#pragma once
#include "Engine/Core/Log.h"

#include <cstdint>
#include <string>
#include <string_view>

/// The on-device log file "game.log" in the data folder: the game's own area lines ("NET", "MATCH",
/// "PERF", "LAUNCH", "FLOW") and every warning, error, assertion and exception, one stamped line
/// each, for reading logs off a phone. The previous run's file is kept as "game.prev.log".
/// Messages may come from any thread; the file is written under one lock.
class DeviceLog {
public:
    static constexpr const char* FileName = "game.log";
    static constexpr const char* PreviousFileName = "game.prev.log";
    /// Past this size (bytes) nothing more is written this run; the line that crosses it is whole.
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
