#pragma once
#include "Engine/Core/Event.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

/// Facts about the running application and the few process-wide switches the game sets.
/// The platform layer in App/ fills what it knows (command line, graphics device, phone flag) at start.
class Application {
public:
    /// Frames per second the game loop aims at; -1 means the platform's default.
    static inline int targetFrameRate = -1;
    /// A phone or tablet (false on desktop Linux).
    static inline bool isMobilePlatform = false;
    /// The graphics device's name; "null" while nothing draws (headless). Set by the renderer before
    /// the first start-up stage.
    static inline std::string graphicsDeviceName = "null";
    static inline std::string version = "0.1.0";
    /// Keeps the screen from sleeping; the window layer honours it.
    static inline bool screenNeverSleeps = false;
    /// Raised once when the application quits.
    static inline Event<> Quitting;
    /// Raised with true when the app goes to the background (a phone) or its window is minimised or
    /// loses focus (the desktop), with false when it is back; only on a change.
    static inline Event<bool> Paused;

    /// Where settings and logs live: the folder set by SetPersistentDataPath, else $VORBUND_DATA_DIR,
    /// else $XDG_DATA_HOME/vorbund, else ~/.local/share/vorbund. Not created here.
    static std::filesystem::path PersistentDataPath();
    /// Overrides the data folder for this process (tests); an empty path goes back to the default.
    static void SetPersistentDataPath(std::filesystem::path path);

    /// The machine's model name (the firmware's product name), else "Linux PC".
    static std::string DeviceModel();

    /// Keeps the command line (without the program name) for the launch options and extras.
    static void SetCommandLine(std::vector<std::string> args);
    static const std::vector<std::string>& CommandLine();
    /// A launch extra by key. Phones pass them with the starting intent; on the desktop they come from
    /// "-extra key=value" options (repeatable, the last one of a key wins). Nothing when absent.
    static std::optional<std::string> LaunchExtra(const std::string& key);

    /// Raises Quitting the first time it is called in a run.
    static void RaiseQuitting();
    /// Asks the game loop to end the run after the current frame (the player closed the game).
    static void Quit() { quitRequested = true; }
    static bool QuitRequested() { return quitRequested; }
    /// Start-up values for everything above except the data folder and the quit listeners (tests).
    static void Reset();

private:
    static inline bool quitRequested = false;
};
