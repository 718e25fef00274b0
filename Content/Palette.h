#pragma once
#include "Engine/Render/Color.h"

#include <string_view>

/// The colours the content shares, so that Blue and Orange read the same on cars, goals and the field.
struct Palette {
    static constexpr Color Blue{0.1f, 0.45f, 1.0f, 1.0f};
    static constexpr Color Orange{1.0f, 0.4f, 0.05f, 1.0f};
    static constexpr Color Tyre{0.07f, 0.07f, 0.08f, 1.0f};
    static constexpr Color Rim{0.72f, 0.74f, 0.78f, 1.0f};
    static constexpr Color Glass{0.08f, 0.1f, 0.14f, 1.0f};
    static constexpr Color Carbon{0.16f, 0.17f, 0.19f, 1.0f};
    static constexpr Color Chalk{0.93f, 0.94f, 0.96f, 1.0f};
    static constexpr Color Steel{0.45f, 0.47f, 0.5f, 1.0f};

    static bool IsOrange(std::string_view team) { return team == "Orange"; }
    static Color Team(std::string_view team) { return IsOrange(team) ? Orange : Blue; }
    /// A darker shade of the team colour for trims and floors.
    static Color TeamDark(std::string_view team) { return Team(team) * 0.45f; }
};
