#pragma once
#include "Engine/Core/Component.h"

#include <functional>
#include <optional>
#include <string>

/// Launch extras for every part of the game, and the two bot-against-bot test matches that the extra
/// "mode" selects ("oldvsnew", "bots2v2"). The component lives on the persistent object "LAUNCH_MODE".
class LaunchMode : public Component {
public:
    /// the launch extra "mode"; "" when absent
    static inline std::string Mode;

    /// A launch extra by key; nothing, silently, when it is absent.
    static std::optional<std::string> ReadExtra(const std::string& key);
    /// Start-up hook after the first scene: reads "mode" and starts a test match when it names one.
    static void Boot();

    // What the test matches need of the match rules and the touch overlay. Each is empty until its
    // part exists, and an empty one is skipped, as if the part were absent.
    /// A match rules object exists in the scene.
    static inline std::function<bool()> MatchFound;
    /// Hides the touch overlay when it exists.
    static inline std::function<void()> HideTouch;
    /// Every active car becomes a bot (the Orange one an old bot when asked), then a new match starts.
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
