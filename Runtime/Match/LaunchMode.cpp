#include "Runtime/Match/LaunchMode.h"

#include "Engine/Core/Application.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/Time.h"
#include "Runtime/Match/GameFlow.h"

std::optional<std::string> LaunchMode::ReadExtra(const std::string& key) {
    return Application::LaunchExtra(key);
}

void LaunchMode::Boot() {
    Mode = ReadExtra("mode").value_or("");
    if (Mode.empty()) return;
    Log::Info("LAUNCH mode=" + Mode);
    if (Mode != "oldvsnew" && Mode != "bots2v2") return;
    GameObject* go = GameObject::Create("LAUNCH_MODE");
    GameObject::DontDestroyOnLoad(go);
    go->AddComponent<LaunchMode>();
    const int teamSize = Mode == "bots2v2" ? 2 : 1;
    const Scene* scene = SceneManager::ActiveScene();
    // An arena that is up already was made for the team size of its load; another size starts it anew.
    if (!scene || scene->Name() != GameFlow::ArenaScene || GameFlow::TeamSize != teamSize)
        GameFlow::LoadArena(GameFlow::Mode::OneVsBot, teamSize);
}

void LaunchMode::Start() {
    LookForMatch();
}

void LaunchMode::Update() {
    if (started) return;
    if (foundFrame < 0) {
        LookForMatch();
        return;
    }
    // One rendered frame after the match rules appeared, so that they have set themselves up.
    if (Time::frameCount > foundFrame) StartMatch();
}

bool LaunchMode::LookForMatch() {
    // Not while a load is pending: the match found would be the one about to go.
    if (foundFrame < 0 && SceneManager::PendingLoads() == 0 && MatchFound && MatchFound())
        foundFrame = Time::frameCount;
    return foundFrame >= 0;
}

void LaunchMode::StartMatch() {
    started = true;
    Application::screenNeverSleeps = true;
    if (HideTouch) HideTouch();
    if (StartBotMatch) StartBotMatch(Mode == "oldvsnew");
    Log::Info("LAUNCH old bot (orange) vs new bot (blue): match started");
}
