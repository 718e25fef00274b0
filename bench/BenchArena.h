#pragma once
// The arena as the game starts it, for benchmarks: a data folder of the benchmarks' own, the start-up
// hooks and content, the scene loaded between the two start-up stages.
#include "Content/ContentRegistry.h"
#include "Content/GameStartup.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/StartupHooks.h"
#include "Runtime/Match/GameFlow.h"

#include <cstdlib>
#include <filesystem>

inline void UseBenchDataDir() {
    const std::filesystem::path data = std::filesystem::temp_directory_path() / "vorbund-bench-data";
    std::filesystem::create_directories(data);
    setenv("VORBUND_DATA_DIR", data.c_str(), 1);
}

inline void StartArena() {
    SceneManager::Shutdown();
    StartupHooks::Clear();
    GameStartup::Register();
    ContentRegistry::Register();
    StartupHooks::Run(StartupHooks::Stage::BeforeSceneLoad);
    SceneManager::LoadScene(GameFlow::ArenaScene);
    StartupHooks::Run(StartupHooks::Stage::AfterSceneLoad);
}
