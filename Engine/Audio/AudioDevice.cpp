/*
 * Joins the shared mixer to one SDL output, or runs it with a chosen rate and no device. SDL's
 * audio thread pulls samples through Pull, while a frame hook pushes listener and source state
 * into the same mixer and commits it. The device, driver name and hook id are file-wide, and Close
 * clears all three.
 */
#include "Engine/Audio/AudioDevice.h"

#include "Engine/Audio/AudioListener.h"
#include "Engine/Audio/AudioMixer.h"
#include "Engine/Audio/AudioSource.h"
#include "Engine/Core/FrameLoop.h"
#include "Engine/Core/Log.h"

#include <SDL.h>

#include <algorithm>

namespace {
SDL_AudioDeviceID device = 0;
std::string driverName;
int handOff = 0;

void SDLCALL Pull(void*, Uint8* stream, int len) {
    // len is in bytes: with two channels, 4096 / (4 * 2) gives 512 frames.
    const int frames = len / static_cast<int>(sizeof(float) * AudioMixer::Channels);
    AudioMixer::Main().Mix(reinterpret_cast<float*>(stream), frames);
}

/// One try with one driver (nullptr: SDL's own choice). Leaves nothing initialised when it fails.
bool TryOpen(const char* driver, const AudioDevice::Options& o, std::string& why) {
    if (driver) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver, SDL_HINT_OVERRIDE);
    const bool initialised = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    // The hint matters only during the init above; left set, it would force this driver on a later
    // try that passes nullptr.
    if (driver) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (!initialised) {
        why = SDL_GetError();
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = o.frequency;
    want.format = AUDIO_F32SYS;
    want.channels = AudioMixer::Channels;
    // The clamp comes before the narrowing cast, so 100000 becomes 8192 instead of wrapping in 16
    // bits.
    want.samples = static_cast<Uint16>(std::clamp(o.bufferFrames, 64, 8192));
    want.callback = &Pull;
    SDL_AudioSpec got{};
    // Only the rate may differ from the request; SDL converts the rest, so Pull can count on
    // floats in AudioMixer::Channels channels.
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &got, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device == 0) {
        why = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    const char* name = SDL_GetCurrentAudioDriver();
    driverName = name ? name : "";
    // The device opens paused: the mixer learns the rate before the first pull.
    AudioMixer::Main().SetSampleRate(got.freq);
    AudioMixer::Main().SetPulledElsewhere(true);
    SDL_PauseAudioDevice(device, 0);
    Log::Infof("AUDIO output open: driver {}, {} Hz, {} frames a buffer", driverName, got.freq, got.samples);
    return true;
}
} // namespace

bool AudioDevice::Open(const Options& options) {
    if (device != 0) return true;
    std::string why;
    bool ok = false;
    // A named driver gets one try and no fallback to dummy.
    if (!options.driver.empty()) {
        ok = TryOpen(options.driver.c_str(), options, why);
    } else {
        ok = TryOpen(nullptr, options, why);
        if (!ok) {
            Log::Warningf("AUDIO no sound device ({}): the dummy driver plays the mix", why);
            ok = TryOpen("dummy", options, why);
        }
    }
    if (!ok) {
        Log::Warningf("AUDIO no audio output: {}", why);
        return false;
    }
    StartFrameHandOff();
    return true;
}

void AudioDevice::Close() {
    // Comes before the device check because StartOffline leaves a hook running with no device
    // open.
    if (handOff) FrameLoop::RemoveHook(handOff);
    handOff = 0;
    if (device == 0) return;
    // Returns once the audio thread has stopped, so nothing pulls the mixer after this.
    SDL_CloseAudioDevice(device);
    device = 0;
    driverName.clear();
    AudioMixer::Main().SetPulledElsewhere(false);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool AudioDevice::IsOpen() {
    return device != 0;
}

const std::string& AudioDevice::DriverName() {
    return driverName;
}

int AudioDevice::OutputSampleRate() {
    return AudioMixer::Main().SampleRate();
}

void AudioDevice::StartOffline(int sampleRate) {
    // Stops any running callback and drops the old hook before the rate changes.
    Close();
    AudioMixer::Main().SetSampleRate(sampleRate);
    StartFrameHandOff();
}

void AudioDevice::CommitFrame(float dt) {
    AudioMixer& mixer = AudioMixer::Main();
    AudioListener::Push(mixer, dt);
    AudioSource::PushAll(mixer, dt);
    mixer.Commit();
}

void AudioDevice::StartFrameHandOff() {
    // Replacing the earlier hook keeps repeated calls from committing twice a frame.
    if (handOff) FrameLoop::RemoveHook(handOff);
    // After the scene has moved and been drawn; sources destroyed this frame hand over one last time.
    handOff = FrameLoop::AddHook(
        FrameLoop::Stage::Render, [](float dt) { CommitFrame(dt); }, 1000);
}
