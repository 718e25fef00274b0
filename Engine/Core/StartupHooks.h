#pragma once
#include <functional>
#include <string>
#include <vector>

/// The engine's two start-up stages. Hooks run in the order they were added; the game adds all of
/// its hooks from one registration function, so that the order is written down in one place.
class StartupHooks {
public:
    enum class Stage {
        /// Before the first scene loads: reset static state, open the log.
        BeforeSceneLoad,
        /// After the first scene has loaded: load settings, read launch options.
        AfterSceneLoad,
    };

    /// Adding a name that is there already replaces its hook in place, so registering twice is safe.
    static void Add(Stage stage, std::string name, std::function<void()> hook);
    /// Runs every hook of the stage in order; a hook that throws is logged and the rest still run.
    static void Run(Stage stage);
    static std::vector<std::string> Names(Stage stage);
    static void Clear();
};
