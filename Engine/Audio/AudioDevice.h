#pragma once
#include <string>

/// The game's sound output: SDL's audio device pulling AudioMixer::Main() on SDL's audio thread, and the
/// once-per-frame hand-off of the scene's listener and sources to the mixer. Where no sound device
/// works, SDL's "dummy" driver stands in, so a headless machine runs the same path at real-time pace.
class AudioDevice {
public:
    struct Options {
        /// asked for (Hz); the device may give another, which the mixer then uses
        int frequency = 48000;
        /// frames per callback
        int bufferFrames = 1024;
        /// an SDL driver name to use alone; empty: SDL's choice, then "dummy"
        std::string driver;
    };

    /// Opens the output and starts the frame hand-off. False, with a warning, when no driver opens.
    static bool Open(const Options& options);
    static bool Open() { return Open(Options{}); }
    /// Stops the output (waiting for the audio thread) and the frame hand-off. Safe when not open.
    static void Close();
    static bool IsOpen();
    /// SDL's name of the driver in use; empty when closed or offline.
    static const std::string& DriverName();
    /// The mixer's output rate (Hz).
    static int OutputSampleRate();

    /// No device: the frame hand-off runs and the caller pulls AudioMixer::Main().Mix itself, on its own
    /// thread (offline renders).
    static void StartOffline(int sampleRate = 48000);
    /// What the frame hand-off does after every frame: listener, then sources, then the commit.
    static void CommitFrame(float dt);

private:
    static void StartFrameHandOff();
};
