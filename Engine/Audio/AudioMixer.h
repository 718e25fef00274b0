#pragma once
#include "Engine/Core/Vector3.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class AudioClip;
class AudioFilter;

/// Our own mixer: a fixed set of voices mixed into interleaved stereo float frames. The main thread sets
/// voices, the listener and the master volume, then publishes them all at once with Commit; Mix runs on
/// the audio thread (or on the caller's, offline) and reads only what was published. The hand-off is a
/// lock-free triple buffer; Mix neither locks nor allocates. Clips and the master filter stay alive
/// until the audio thread can no longer be using them.
class AudioMixer {
public:
    static constexpr int MaxVoices = 128;
    static constexpr int Channels = 2;
    static constexpr int DefaultSampleRate = 48000;
    /// for the Doppler shift (m/s)
    static constexpr float SpeedOfSound = 343.0f;

    /// What a voice sounds like this frame, set as a whole (main thread).
    struct Params {
        /// linear gain, 0 and up
        float volume = 1.0f;
        /// playback rate factor, 0 and up (2 plays an octave higher in half the time)
        float pitch = 1.0f;
        /// 0 plays centred without position, 1 fully placed in space, in between a blend of both
        float spatialBlend = 0.0f;
        /// full volume up to this distance (m)
        float minDistance = 1.0f;
        /// silent from this distance on; the gain falls linearly in between (m)
        float maxDistance = 500.0f;
        /// pitch factor of the Doppler shift, 1 for none
        float dopplerPitch = 1.0f;
        /// world (m)
        Vector3 position;
        bool loop = false;
    };

    AudioMixer();
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    /// The game's mixer, the one the output device plays.
    static AudioMixer& Main();

    // Main thread
    /// A free voice (stopped, no clip, default parameters), or -1 when all are taken.
    int Acquire();
    /// Stops the voice and gives it back; unknown indices are ignored.
    void Release(int voice);
    int VoicesInUse() const;
    /// A new clip stops the voice (as a changed clip does on a real source).
    void SetClip(int voice, std::shared_ptr<const AudioClip> clip);
    const std::shared_ptr<const AudioClip>& Clip(int voice) const;
    void SetParams(int voice, const Params& p);
    const Params& GetParams(int voice) const;
    /// Starts the voice from the point a Seek gave while it was stopped (else from the start); a voice
    /// already playing restarts.
    void Play(int voice);
    /// Stops the voice; its next Play starts from the beginning.
    void Stop(int voice);
    /// Moves a playing voice to this point of its clip (s); a stopped one starts there at its next Play.
    void Seek(int voice, double seconds);
    /// Asked to play and not yet at the end of a clip that does not loop.
    bool IsPlaying(int voice) const;
    /// Playback point (s) as the audio thread last reported it, or the point asked for since.
    double Time(int voice) const;

    /// The ears: world position and right-hand axis. Without a listener everything is silent.
    void SetListener(Vector3 position, Vector3 right);
    void ClearListener();
    /// 0..1; out-of-range and non-finite values are clamped (NaN gives 0).
    void SetMasterVolume(float volume);
    float MasterVolume() const;
    /// Runs over the final mix after the master volume. Replacing it waits until the audio thread has
    /// left the old one, which is then released on this thread.
    void SetMasterFilter(std::shared_ptr<AudioFilter> filter);
    const std::shared_ptr<AudioFilter>& MasterFilter() const { return filterOwner; }

    /// Output rate (Hz); set before a device starts pulling the mix.
    void SetSampleRate(int hz);
    int SampleRate() const { return sampleRate.load(std::memory_order_relaxed); }
    /// Another thread pulls the mix (a device is open): releases then wait for it. Without one, the
    /// caller of Mix is the main thread and releases are immediate.
    void SetPulledElsewhere(bool on);

    /// Publishes every voice, the listener and the master volume to the audio thread in one piece.
    void Commit();
    /// Commits so far.
    uint64_t Commits() const { return commitSeq; }

    // Audio thread
    /// Mixes frames stereo frames into out (interleaved), replacing what was there.
    void Mix(float* out, int frames);
    /// Buffers mixed so far.
    uint64_t MixedBuffers() const { return mixCount.load(std::memory_order_acquire) / 2; }

    /// Linear roll-off: 1 up to minDistance, 0 from maxDistance (m).
    static float Rolloff(float distance, float minDistance, float maxDistance);
    /// Constant-power pan, pan -1 (left) .. 1 (right): both gains 1 in the centre, the sum of their
    /// squares always 2.
    static std::pair<float, float> PanGains(float pan);
    /// Pitch factor of the Doppler shift for a source and a listener moving with these velocities
    /// (m/s), scaled by level (0: none). Kept within 0.5..2.
    static float DopplerPitch(Vector3 sourcePos, Vector3 sourceVel, Vector3 listenerPos, Vector3 listenerVel,
                              float level);

private:
    /// One voice as published.
    struct Slot {
        Params params;
        const AudioClip* clip = nullptr;
        bool playing = false;
        /// raised by every Play and every Seek of a playing voice; the audio thread follows their change
        uint32_t playGen = 0;
        uint32_t seekGen = 0;
        double startSeconds = 0.0;
        double seekSeconds = 0.0;
    };
    struct Snapshot {
        std::array<Slot, MaxVoices> slots{};
        Vector3 listenerPos;
        Vector3 listenerRight{1.0f, 0.0f, 0.0f};
        bool hasListener = false;
        float master = 1.0f;
        uint64_t seq = 0;
    };
    /// Audio-thread state of one voice.
    struct Run {
        uint32_t playGen = 0;
        uint32_t seekGen = 0;
        /// playback point (clip frames)
        double phase = 0.0;
        bool active = false;
        bool fresh = true;
        /// gains reached at the end of the last buffer: 2D part, then the two 3D channels
        float g2 = 0.0f, gl = 0.0f, gr = 0.0f;
    };
    /// Results the audio thread reports per voice.
    struct Report {
        std::atomic<uint32_t> endedGen{0};
        /// playGen << 32 | seekGen of the reported time
        std::atomic<uint64_t> stamp{0};
        std::atomic<double> seconds{0.0};
    };

    bool Valid(int voice) const { return voice >= 0 && voice < MaxVoices && used[voice]; }
    void Retire(std::shared_ptr<const void> keep);
    void ReleaseRetired();
    void WaitForAudioThread();
    const Snapshot& AcquireSnapshot();
    void MixVoice(int i, const Slot& s, const Snapshot& snap, float* out, int frames);

    // Main thread
    Snapshot pending;
    std::array<bool, MaxVoices> used{};
    std::array<std::shared_ptr<const AudioClip>, MaxVoices> clipRefs;
    /// where the next Play starts (s)
    std::array<double, MaxVoices> nextStart{};
    std::shared_ptr<AudioFilter> filterOwner;
    /// what was dropped, held until the audio thread has taken the snapshot of this seq
    std::vector<std::pair<uint64_t, std::shared_ptr<const void>>> retired;
    uint64_t commitSeq = 0;
    int backIndex = 0;
    bool pulledElsewhere = false;

    // Shared
    std::array<Snapshot, 3> buffers;
    /// index of the middle buffer, plus NewData when it holds a commit the audio thread has not taken
    std::atomic<int> middle{1};
    static constexpr int NewData = 4;
    std::atomic<uint64_t> acquiredSeq{0};
    /// odd while Mix runs
    std::atomic<uint64_t> mixCount{0};
    std::atomic<AudioFilter*> filter{nullptr};
    std::atomic<int> sampleRate{DefaultSampleRate};
    std::array<Report, MaxVoices> reports;

    // Audio thread
    int frontIndex = 2;
    std::array<Run, MaxVoices> runs{};
    float lastMaster = 0.0f;
    bool masterFresh = true;
};
