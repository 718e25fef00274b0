#pragma once

/// Adds the game's start-up hooks to the engine, in the order they run. This list is the one place
/// that order is written down; every static service with a reset or boot hook is named here. Also sets
/// every seam through which a lower layer reaches code the game has: the match rules to the looks, the
/// arena's car copies and the debug keys; scene flow, the launch modes and the performance probe to the
/// match rules; the goal shock wave to the chase camera. The seams left unset reach parts the game does
/// not have yet; each says so where it is declared.
class GameStartup {
public:
    /// Safe to call more than once (tests do, after StartupHooks::Clear).
    static void Register();
};
