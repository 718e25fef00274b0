#pragma once
#include <string>

class Window;

/// The two ways the game runs: in a window, or headless.
class GameLoop {
public:
    struct Options {
        /// Write a screenshot of the run's last frame to this PNG; without seconds the run then lasts
        /// ScreenshotFrame frames.
        std::string screenshotPath;
        /// Stop after this many real seconds; 0: run until the window closes.
        double seconds = 0.0;
        static constexpr int ScreenshotFrame = 30;
    };

    /// The engine frame on the real clock (its input stage pumps SDL's events), rendering, present, paced
    /// to the target frame rate, until the window closes, Escape is pressed or the options end the run.
    /// Logs the frame count and the mean and worst work per frame at the end. Returns the process status:
    /// 1 when a screenshot was asked for and not written.
    static int RunWindowed(Window& window, const Options& options);
    /// The match in the arena without window or audio, on a simulated clock as fast as the machine
    /// goes: until the match ends (and a moment after) or maxSeconds of game time have passed.
    static int RunHeadlessMatch(double maxSeconds);
    /// Online play without window or audio, on the real clock (the peer keeps real time): until the
    /// first online match is over (and a moment after), the session ends, or maxSeconds of real time
    /// have passed. Each goal is logged as "FLOW goal TEAM". Returns 1 when no session ever began.
    static int RunHeadlessOnline(double maxSeconds);
};
