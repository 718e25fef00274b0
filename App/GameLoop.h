#pragma once
#include <string>

class Window;

/// The two ways the game runs: in a window, or headless.
class GameLoop {
public:
    struct Options {
        /// Write a screenshot of frame ScreenshotFrame to this PNG, then stop.
        std::string screenshotPath;
        static constexpr int ScreenshotFrame = 30;
    };

    /// The engine frame on the real clock (its input stage pumps SDL's events), rendering, present, paced
    /// to the target frame rate, until the window closes. Returns the process status.
    static int RunWindowed(Window& window, const Options& options);
    /// Until the match exists: the engine loop without window for a few seconds, with a pause and a slow
    /// motion stretch, reporting how the fixed steps follow game time.
    static int RunHeadlessDemo();
};
