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

    // What the test matches need of the match rules, the bots and the touch overlay; the game sets them
    // at start-up (GameStartup).
    /// A match rules object exists in the scene. While unset no match is ever found.
    static inline std::function<bool()> MatchFound;
    /// Hides the touch overlay. The game has no touch overlay yet, so nothing sets it and the test
    /// matches skip it.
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
