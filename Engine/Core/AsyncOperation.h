#pragma once
#include <functional>
#include <string>
#include <vector>

class Scene;

enum class LoadSceneMode { Single, Additive };

/// A scene load in progress. Loads run one at a time in request order. Loading ends at progress 0.9;
/// activation then builds the scene's objects, unless allowSceneActivation is false: that holds the
/// load at 0.9, and every load requested after it waits too.
class AsyncOperation {
public:
    /// Clear it right after the request to hold the activation until it is set again.
    bool allowSceneActivation = true;

    /// 0 while waiting, 0.9 when ready to activate, 1 when done.
    float Progress() const { return progress; }
    bool IsDone() const { return done; }
    /// The scene could not be loaded (no builder by its name); such a load is done at once.
    bool Failed() const { return failed; }
    const std::string& SceneName() const { return sceneName; }
    /// The scene this load built; nullptr before that and for a failed load. Read it in a completion
    /// callback: a later unload deletes the scene at the end of that frame.
    Scene* BuiltScene() const { return built; }
    /// Runs fn on the main thread when the load is done; at once when it is done already.
    void OnCompleted(std::function<void()> fn) {
        if (done)
            fn();
        else
            completed.push_back(std::move(fn));
    }

private:
    friend class SceneManager;
    std::string sceneName;
    LoadSceneMode mode = LoadSceneMode::Single;
    float progress = 0.0f;
    bool done = false;
    bool failed = false;
    Scene* built = nullptr;
    std::vector<std::function<void()>> completed;
};
