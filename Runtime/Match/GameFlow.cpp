/*
 * Changes scenes by first storing the choices and counts in static fields and putting the clock
 * back to normal, then starting an asynchronous load.
 */
#include "Runtime/Match/GameFlow.h"

#include "Engine/Core/Log.h"
#include "Engine/Core/SceneManager.h"
#include "Runtime/Match/GameTime.h"

std::shared_ptr<AsyncOperation> GameFlow::LoadArena(Mode mode, int teamSize) {
    Next = mode;
    // Zero and negative sizes become 1, and anything above 2 becomes 2.
    TeamSize = teamSize < 2 ? 1 : 2;
    ArenaLoads += 1;
    // Holds and slow motion are static and outlive the scene: one left over would freeze or slow
    // the next match.
    GameTime::ReleaseAll();
    GameTime::SetSlow(1.0f);
    return SceneManager::LoadSceneAsync(ArenaScene, LoadSceneMode::Single);
}

void GameFlow::QuitToLobby() {
    Quits += 1;
    if (StopNet) StopNet("left the match");
    if (LeaveLobby) LeaveLobby();
    GameTime::ReleaseAll();
    GameTime::SetSlow(1.0f);
    const bool lab = LabRunning && LabRunning();
    if (!lab && SceneManager::CanLoad(LobbyScene)) {
        SceneManager::LoadSceneAsync(LobbyScene, LoadSceneMode::Single);
        return;
    }
    Log::Infof("FLOW quit to lobby: {}, new match instead", lab ? "lab run" : "no Lobby scene in the build");
    if (RestartMatch) RestartMatch();
}

void GameFlow::ResetStatics() {
    Quits = 0;
    Next = Mode::OneVsBot;
    BootShown = false;
    TeamSize = 1;
    ArenaLoads = 0;
}
