#pragma once
#include <filesystem>

/// Facts about the running application and the few process-wide switches the game sets.
/// The platform layer in App/ fills what it knows (graphics device, phone flag) at start.
class Application {
public:
    /// Frames per second the game loop aims at; -1 means the platform's default.
    static inline int targetFrameRate = -1;
    /// A phone or tablet (false on desktop Linux).
    static inline bool isMobilePlatform = false;

    /// Where settings and logs live: the folder set by SetPersistentDataPath, else $VORBUND_DATA_DIR,
    /// else $XDG_DATA_HOME/vorbund, else ~/.local/share/vorbund. Not created here.
    static std::filesystem::path PersistentDataPath();
    /// Overrides the data folder for this process (tests); an empty path goes back to the default.
    static void SetPersistentDataPath(std::filesystem::path path);
};
