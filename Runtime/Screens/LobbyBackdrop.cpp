/*
 * Puts the arena scene behind the lobby by loading it additively, switching off the roots the view
 * does not need and turning the stage camera onto it. Awake notes the arena load count, Start
 * compares it and asks for the load, and the completion callback passes the built scene to
 * Arrived, which either unloads it or has Dress set it up. The shared pending pointer marks the
 * load in flight, and ready turns true only once Dress is done.
 */
#include "Runtime/Screens/LobbyBackdrop.h"

#include "Engine/Core/AsyncOperation.h"
#include "Engine/Core/GameObject.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Render/Camera.h"
#include "Engine/Render/Light.h"
#include "Runtime/Match/GameFlow.h"
#include "Runtime/Screens/LobbyStage.h"

#include <algorithm>
#include <string>

bool LobbyBackdrop::Wanted() {
    return SceneManager::CanLoad(GameFlow::ArenaScene);
}

bool LobbyBackdrop::Loading() {
    return pending && !pending->IsDone();
}

bool LobbyBackdrop::BuildingBackdrop() {
    // The test of pending comes first, so that two null pointers never count as a match.
    return pending && SceneManager::ActivatingLoad() == pending.get();
}

void LobbyBackdrop::Strip(Scene& arena) {
    for (GameObject* root : arena.RootObjects()) {
        if (!root->ActiveSelf()) continue;
        const bool keep = std::any_of(KeepRoots.begin(), KeepRoots.end(),
                                      [&](const char* name) { return root->Name() == name; });
        if (!keep) root->SetActive(false);
    }
}

void LobbyBackdrop::ResetStatics() {
    ready = false;
    pending.reset();
}

void LobbyBackdrop::Awake() {
    ready = false;
    loadsAtCreation = GameFlow::ArenaLoads;
}

void LobbyBackdrop::Start() {
    // A match load that began before this first frame replaces the lobby anyway.
    if (!Wanted() || GameFlow::ArenaLoads != loadsAtCreation) return;
    std::shared_ptr<AsyncOperation> op = SceneManager::LoadSceneAsync(GameFlow::ArenaScene, LoadSceneMode::Additive);
    pending = op;
    // The callback holds a handle, not a bare pointer, so that Arrived can tell when the lobby was
    // destroyed during the load.
    op->OnCompleted([self = Handle<LobbyBackdrop>(this), op] { Arrived(self, op); });
}

void LobbyBackdrop::OnDestroy() {
    ready = false;
}

void LobbyBackdrop::Arrived(Handle<LobbyBackdrop> self, const std::shared_ptr<AsyncOperation>& op) {
    // A newer lobby may have put its own load here by now, and that one must stay marked.
    if (pending == op) pending.reset();
    Scene* arena = op->BuiltScene();
    if (!self || self->IsDestroying()) {
        // The lobby went while the load was queued: its arena would stand alone, stripped, for nobody.
        if (arena && arena->IsLoaded()) SceneManager::UnloadScene(*arena);
        return;
    }
    if (!arena || !arena->IsLoaded()) return;
    self->Dress(*arena);
}

void LobbyBackdrop::Dress(Scene& arena) {
    Strip(arena);
    SceneManager::SetActiveScene(arena);
    if (!lobbyKeyLight)
        if (GameObject* key = GameObject::Find("Key Light")) lobbyKeyLight = key->GetComponent<Light>();
    if (Light* light = lobbyKeyLight.Get()) light->SetEnabled(false);
    LobbyStage* stage = SceneManager::FindObjectOfType<LobbyStage>();
    if (Camera* cam = stage ? stage->cam.Get() : nullptr) {
        cam->farClipPlane = HeroFar;
        cam->backgroundColor = HeroClear;
        cam->fieldOfView = HeroFov;
        stage->camMain = HeroCam;
        stage->lookMain = HeroLook;
    }
    ready = true;
    Log::Info("LOBBY backdrop: the arena is behind the lobby");
}
