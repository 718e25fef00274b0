#pragma once
#include "Engine/Core/AsyncOperation.h"

#include <functional>
#include <memory>
#include <string>

/// Moves between the lobby and the arena scenes. It remembers which mode and team size the arena is
/// to start with, and keeps per-run counters and flags that the lobby and the lab read.
class GameFlow {
public:
    enum class Mode : int { OneVsBot = 0, FreePlay = 1 };

    static constexpr const char* LobbyScene = "Lobby";
    static constexpr const char* ArenaScene = "Arena";

    /// mode of the next arena load
    static inline Mode Next = Mode::OneVsBot;
    /// set once the boot splash was displayed in this process
    static inline bool BootShown = false;
    /// quits to the lobby this run
    static inline int Quits = 0;
    /// cars per team when the arena loads next (1 or 2)
    static inline int TeamSize = 1;
    /// arena loads this run
    static inline int ArenaLoads = 0;

    /// Stores the mode and team size, releases game time and starts replacing the scene by the arena.
    /// The caller may hold the returned load's activation.
    static std::shared_ptr<AsyncOperation> LoadArena(Mode mode, int teamSize);
    /// Ends online play, frees game time, then loads the lobby scene. In a lab run, or when the build
    /// has no lobby scene, the current match restarts instead.
    static void QuitToLobby();
    /// Start-up hook before the first scene.
    static void ResetStatics();

    // Hooks QuitToLobby calls into the lab, online play and the match rules; an unset one is skipped
    // (no lab run, no session to stop, no match restart).
    /// True while the test lab is running a scenario. The game has no test lab yet: nothing sets it.
    static inline std::function<bool()> LabRunning;
    /// Stops online play, when it runs, with the reason; the game sets it at start-up.
    static inline std::function<void(const std::string& why)> StopNet;
    /// Leaves the online lobby without waiting for the answer; the game sets it at start-up.
    static inline std::function<void()> LeaveLobby;
    /// Restarts the current scene's match, when there is one; the game sets it at start-up.
    static inline std::function<void()> RestartMatch;
};
