#pragma once

/// Adds the game's start-up hooks to the engine, in the order they run. This list is the one place
/// that order is written down; every static service with a reset or boot hook is named here. Also wires
/// the match rules to the car and ball looks.
class GameStartup {
public:
    /// Safe to call more than once (tests do, after StartupHooks::Clear).
    static void Register();
};
