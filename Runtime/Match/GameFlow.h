#pragma once
#include "Engine/Core/AsyncOperation.h"

#include <functional>
#include <memory>
#include <string>

/// Scene flow: carries the chosen mode and team size from the lobby to the arena, loads the arena and
/// quits back to the lobby, with a few run counters for the lobby and the test lab.
class GameFlow {
public:
    enum class Mode : int { OneVsBot = 0, FreePlay = 1 };

    static constexpr const char* LobbyScene = "Lobby";
    static constexpr const char* ArenaScene = "Arena";

    /// mode of the next arena load
    static inline Mode Next = Mode::OneVsBot;
    /// the lobby's boot splash has shown this run
    static inline bool BootShown = false;
    /// quits to the lobby this run
    static inline int Quits = 0;
    /// team size of the next arena load, 1 or 2
    static inline int TeamSize = 1;
    /// arena loads this run
    static inline int ArenaLoads = 0;

    /// Stores the mode and team size, releases game time and starts replacing the scene by the arena.
    /// The caller may hold the returned load's activation.
    static std::shared_ptr<AsyncOperation> LoadArena(Mode mode, int teamSize);
    /// Leaves online play and game-time holds behind, then loads the lobby; during a lab run, or in a
    /// build without the lobby, restarts the match in place instead.
    static void QuitToLobby();
    /// Start-up hook before the first scene.
    static void ResetStatics();

    // What quitting needs of higher layers; an unset one is skipped, as if its part were absent.
    /// The test lab runs a scenario (also read by the match rules and the performance probe). The game
    /// has no test lab yet: nothing sets it, so no lab run is ever seen.
    static inline std::function<bool()> LabRunning;
    /// Stops online play, when it runs, with the reason. The game has no online play yet: nothing sets
    /// it.
    static inline std::function<void(const std::string& why)> StopNet;
    /// Leaves the online lobby without waiting for the answer. The game has no lobby service yet:
    /// nothing sets it.
    static inline std::function<void()> LeaveLobby;
    /// Restarts the current scene's match, when there is one; the game sets it at start-up.
    static inline std::function<void()> RestartMatch;
};
