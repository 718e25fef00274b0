#pragma once
#include "Engine/Core/Component.h"

#include <functional>
#include <optional>
#include <string>

/// Reads the launch extras (key/value options given at start) for any class that asks, and runs the
/// bot-against-bot test match that the extra "mode" names ("oldvsnew", "bots2v2"). The component
/// lives on the persistent object "LAUNCH_MODE".
class LaunchMode : public Component {
public:
    /// the launch extra "mode"; "" when absent
    static inline std::string Mode;

    /// A launch extra by key; nothing, silently, when it is absent.
    static std::optional<std::string> ReadExtra(const std::string& key);
    /// Start-up hook after the first scene: reads "mode" and starts a test match when it names one.
    static void Boot();

    // Hooks the test matches call into the match rules and the touch overlay, set at start-up
    // (GameStartup). An unset one is skipped: without MatchFound no test match starts.
    /// True when the scene has a match rules object.
    static inline std::function<bool()> MatchFound;
    /// Hides the on-screen touch controls.
    static inline std::function<void()> HideTouch;
    /// Every active car becomes a bot (the Orange one an old bot when asked), then a new match starts.
    /// While unset the test match only logs its start line.
    static inline std::function<void(bool oldBotOnOrange)> StartBotMatch;

    void Start() override;
    void Update() override;

private:
    bool LookForMatch();
    void StartMatch();

    /// rendered frame in which the match rules were found; -1 before
    int foundFrame = -1;
    bool started = false;
};
