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
    /// Nothing to do: the file opens at start-up. Kept for callers that make sure of it.
    static void Ensure() {}
    /// Path of the open file; "" until opened.
    static std::string PathNow();
    /// Whether a message of this level and text goes into the file.
    static bool Keeps(LogLevel level, std::string_view message);
    /// Stops listening, drops held lines and closes the file (tests; Boot opens it again).
    static void Close();
};
