/*
 * Mixes the playing voices into stereo frames while another thread may be changing their settings.
 * The main thread builds up pending, and Commit copies it whole into one of three buffers and
 * swaps that into the middle. Mix takes the newest commit, has MixVoice add each playing voice to
 * the output, then applies master ramp, filter and clamp. Playback points and ends come back
 * through the atomic reports, which Time and IsPlaying read. Dropped clips wait in retired until
 * no snapshot in use points to them.
 */
#include "Engine/Audio/AudioMixer.h"

#include "Engine/Audio/AudioClip.h"
#include "Engine/Audio/AudioFilter.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace {
float Finite(float v, float fallback) {
    return std::isfinite(v) ? v : fallback;
}

constexpr float Sqrt2 = 1.41421356f;
constexpr float QuarterPi = 0.785398163f;
} // namespace

AudioMixer::AudioMixer() = default;

AudioMixer::~AudioMixer() {
    filter.store(nullptr);
}

AudioMixer& AudioMixer::Main() {
    // Never destroyed: sources and filters may be let go during static destruction, after any order.
    static AudioMixer* mixer = new AudioMixer;
    return *mixer;
}

// ---- main thread ----

int AudioMixer::Acquire() {
    for (int i = 0; i < MaxVoices; ++i)
        if (!used[i]) {
            used[i] = true;
            Slot& s = pending.slots[i];
            // The generations run on, so a report about the slot's last owner never matches the new one.
            const uint32_t play = s.playGen, seek = s.seekGen;
            s = Slot{};
            s.playGen = play;
            s.seekGen = seek;
            nextStart[i] = 0.0;
            return i;
        }
    return -1;
}

void AudioMixer::Release(int voice) {
    if (!Valid(voice)) return;
    Stop(voice);
    SetClip(voice, nullptr);
    used[voice] = false;
}

int AudioMixer::VoicesInUse() const {
    return static_cast<int>(std::count(used.begin(), used.end(), true));
}

void AudioMixer::SetClip(int voice, std::shared_ptr<const AudioClip> clip) {
    if (!Valid(voice)) return;
    if (clipRefs[voice] == clip) return;
    Stop(voice);
    // Published snapshots hold only raw clip pointers, so the old owner is parked in retired
    // instead of being let go here, where the audio thread may still read its samples.
    if (clipRefs[voice]) Retire(std::move(clipRefs[voice]));
    clipRefs[voice] = std::move(clip);
    pending.slots[voice].clip = clipRefs[voice].get();
}

const std::shared_ptr<const AudioClip>& AudioMixer::Clip(int voice) const {
    static const std::shared_ptr<const AudioClip> none;
    return Valid(voice) ? clipRefs[voice] : none;
}

void AudioMixer::SetParams(int voice, const Params& p) {
    if (!Valid(voice)) return;
    Params& d = pending.slots[voice].params;
    d = p;
    d.volume = std::max(0.0f, Finite(p.volume, 0.0f));
    d.pitch = std::max(0.0f, Finite(p.pitch, 1.0f));
    d.spatialBlend = std::clamp(Finite(p.spatialBlend, 0.0f), 0.0f, 1.0f);
    d.minDistance = std::max(0.0f, Finite(p.minDistance, 1.0f));
    // Set after minDistance because it may not lie below it: a minimum of 600 with a NaN maximum
    // gives 500 from the fallback, raised to 600.
    d.maxDistance = std::max(d.minDistance, Finite(p.maxDistance, 500.0f));
    d.dopplerPitch = std::clamp(Finite(p.dopplerPitch, 1.0f), 0.5f, 2.0f);
    if (!std::isfinite(p.position.x) || !std::isfinite(p.position.y) || !std::isfinite(p.position.z))
        d.position = Vector3::Zero();
}

const AudioMixer::Params& AudioMixer::GetParams(int voice) const {
    static const Params defaults;
    return Valid(voice) ? pending.slots[voice].params : defaults;
}

void AudioMixer::Play(int voice) {
    if (!Valid(voice)) return;
    Slot& s = pending.slots[voice];
    s.playing = true;
    s.playGen++;
    s.startSeconds = s.seekSeconds = nextStart[voice];
    nextStart[voice] = 0.0;
}

void AudioMixer::Stop(int voice) {
    if (!Valid(voice)) return;
    pending.slots[voice].playing = false;
    nextStart[voice] = 0.0;
}

void AudioMixer::Seek(int voice, double seconds) {
    if (!Valid(voice)) return;
    seconds = std::isfinite(seconds) ? std::max(0.0, seconds) : 0.0;
    if (!IsPlaying(voice)) {
        nextStart[voice] = seconds;
        return;
    }
    Slot& s = pending.slots[voice];
    s.seekGen++;
    s.seekSeconds = seconds;
}

bool AudioMixer::IsPlaying(int voice) const {
    if (!Valid(voice)) return false;
    const Slot& s = pending.slots[voice];
    // The audio thread reports an end by the generation of the play that finished. A restart
    // raises playGen, so the old report no longer matches and the voice counts as playing even
    // before a commit.
    return s.playing && s.clip && reports[voice].endedGen.load(std::memory_order_acquire) != s.playGen;
}

double AudioMixer::Time(int voice) const {
    if (!Valid(voice)) return 0.0;
    if (!IsPlaying(voice)) return nextStart[voice];
    const Slot& s = pending.slots[voice];
    // Both generations must match before the reported time is used: play 3 with seek 1 wants 3 in
    // the high half and 1 in the low. The acquire load makes the seconds stored before that stamp
    // visible.
    const uint64_t want = (static_cast<uint64_t>(s.playGen) << 32) | s.seekGen;
    if (reports[voice].stamp.load(std::memory_order_acquire) == want)
        return reports[voice].seconds.load(std::memory_order_relaxed);
    // Not mixed since it was asked for: the point it was asked to play from.
    return s.seekSeconds;
}

void AudioMixer::SetListener(Vector3 position, Vector3 right) {
    pending.hasListener = true;
    pending.listenerPos = position;
    const float m = right.Magnitude();
    pending.listenerRight = m > 1e-6f && std::isfinite(m) ? right / m : Vector3::Right();
}

void AudioMixer::ClearListener() {
    pending.hasListener = false;
}

void AudioMixer::SetMasterVolume(float volume) {
    pending.master = std::clamp(Finite(volume, 0.0f), 0.0f, 1.0f);
}

float AudioMixer::MasterVolume() const {
    return pending.master;
}

void AudioMixer::SetMasterFilter(std::shared_ptr<AudioFilter> f) {
    if (f == filterOwner) return;
    // The order matters: publish the new pointer, wait out a mix that may have read the old one,
    // then drop the owner. Sequential consistency ensures that either this thread sees the odd
    // count or the mix sees the new filter.
    filter.store(f.get(), std::memory_order_seq_cst);
    WaitForAudioThread();
    filterOwner = std::move(f);
}

void AudioMixer::SetSampleRate(int hz) {
    sampleRate.store(std::clamp(hz, 8000, 384000), std::memory_order_relaxed);
}

// Turn this off only after the other thread has stopped mixing: the release below then goes by
// commitSeq and no longer asks what that thread has taken.
void AudioMixer::SetPulledElsewhere(bool on) {
    pulledElsewhere = on;
    ReleaseRetired();
}

void AudioMixer::Commit() {
    pending.seq = ++commitSeq;
    buffers[backIndex] = pending;
    // The exchange hands back the old middle buffer, which the reader can no longer reach. From
    // back 0 and middle 1, the first commit leaves 4 (index 0 plus NewData) in the middle and
    // writes next into 1. A commit not taken in time is overwritten by a later one.
    backIndex = middle.exchange(backIndex | NewData, std::memory_order_acq_rel) & 3;
    ReleaseRetired();
}

void AudioMixer::Retire(std::shared_ptr<const void> keep) {
    // The first commit after this one no longer holds it.
    retired.emplace_back(commitSeq + 1, std::move(keep));
}

void AudioMixer::ReleaseRetired() {
    if (retired.empty()) return;
    // Pulled on this thread, the next Mix takes the latest commit; pulled elsewhere, only what the audio
    // thread has taken counts.
    const uint64_t seen = pulledElsewhere ? acquiredSeq.load(std::memory_order_acquire) : commitSeq;
    // A clip dropped after commit 7 is stamped 8, the first snapshot without it, and goes once
    // seen reaches 8.
    std::erase_if(retired, [&](const auto& r) { return r.first <= seen; });
}

void AudioMixer::WaitForAudioThread() {
    if (!pulledElsewhere) return;
    // A mix in progress may hold the old pointer; the next one reads the new one.
    const uint64_t at = mixCount.load(std::memory_order_seq_cst);
    // Even means no mix is running. At 7 the fourth is under way, and the loop ends as soon as the
    // count moves on.
    if ((at & 1) == 0) return;
    while (mixCount.load(std::memory_order_seq_cst) == at)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
}

// ---- gain laws ----

float AudioMixer::Rolloff(float distance, float minDistance, float maxDistance) {
    // The negated test also gives 1 for a NaN distance. Past both checks the divisor is above 0:
    // at 2 m with limits 1 and 5 the gain is 3 / 4.
    if (!(distance > minDistance)) return 1.0f;
    if (distance >= maxDistance) return 0.0f;
    return (maxDistance - distance) / (maxDistance - minDistance);
}

std::pair<float, float> AudioMixer::PanGains(float pan) {
    // Maps -1..1 to 0..90 degrees: the centre gives 45 degrees and a gain of 1 on both sides, full
    // right gives 0 and about 1.414.
    const float angle = (std::clamp(Finite(pan, 0.0f), -1.0f, 1.0f) + 1.0f) * QuarterPi;
    return {Sqrt2 * std::cos(angle), Sqrt2 * std::sin(angle)};
}

float AudioMixer::DopplerPitch(Vector3 sourcePos, Vector3 sourceVel, Vector3 listenerPos, Vector3 listenerVel,
                               float level) {
    const Vector3 toListener = listenerPos - sourcePos;
    const float d = toListener.Magnitude();
    if (!(level > 0.0f) || !(d > 1e-4f)) return 1.0f;
    const Vector3 u = toListener / d;
    // Each speed is kept below the speed of sound, so the ratio stays finite and positive.
    const float cap = SpeedOfSound * 0.9f;
    // u points from source to listener, so positive speeds mean a listener moving away and a
    // source approaching. A source closing at 34.3 m/s on a still listener gives 343 / 308.7,
    // about 1.11.
    const float listenerAway = std::clamp(Vector3::Dot(listenerVel, u) * level, -cap, cap);
    const float sourceToward = std::clamp(Vector3::Dot(sourceVel, u) * level, -cap, cap);
    const float f = (SpeedOfSound - listenerAway) / (SpeedOfSound - sourceToward);
    return std::clamp(Finite(f, 1.0f), 0.5f, 2.0f);
}

// ---- audio thread ----

const AudioMixer::Snapshot& AudioMixer::AcquireSnapshot() {
    // Without the flag the front buffer is mixed again, so a late commit just repeats the last
    // settings. With it, the old front goes back to the writer.
    if (middle.load(std::memory_order_acquire) & NewData)
        frontIndex = middle.exchange(frontIndex, std::memory_order_acq_rel) & 3;
    return buffers[frontIndex];
}

void AudioMixer::Mix(float* out, int frames) {
    if (!out || frames <= 0) return;
    mixCount.fetch_add(1, std::memory_order_seq_cst);
    const Snapshot& snap = AcquireSnapshot();
    acquiredSeq.store(snap.seq, std::memory_order_release);
    std::fill(out, out + static_cast<size_t>(frames) * Channels, 0.0f);

    for (int i = 0; i < MaxVoices; ++i) {
        const Slot& s = snap.slots[i];
        if (s.playing && s.clip)
            MixVoice(i, s, snap, out, frames);
        else
            runs[i].active = false;
    }

    // The master volume ramps over the buffer, so a change never steps.
    const float master = snap.hasListener ? snap.master : 0.0f;
    // The first mix starts at its target instead of fading in from 0; later, losing the listener
    // fades to silence over one buffer.
    if (masterFresh) lastMaster = master;
    masterFresh = false;
    if (lastMaster != master || master != 1.0f) {
        const float step = (master - lastMaster) / static_cast<float>(frames);
        float g = lastMaster;
        for (int f = 0; f < frames; ++f) {
            g += step;
            out[2 * f] *= g;
            out[2 * f + 1] *= g;
        }
    }
    lastMaster = master;

    if (AudioFilter* flt = filter.load(std::memory_order_seq_cst)) flt->Process(out, frames, Channels);
    for (int k = 0; k < frames * Channels; ++k)
        out[k] = std::clamp(out[k], -1.0f, 1.0f);
    mixCount.fetch_add(1, std::memory_order_seq_cst);
}

void AudioMixer::MixVoice(int i, const Slot& s, const Snapshot& snap, float* out, int frames) {
    Run& r = runs[i];
    const AudioClip& clip = *s.clip;
    const int n = clip.Frames();
    const double rate = clip.Frequency();
    if (r.playGen != s.playGen) {
        r.playGen = s.playGen;
        r.seekGen = s.seekGen;
        r.phase = s.startSeconds * rate;
        r.active = true;
        r.fresh = true;
    } else if (r.seekGen != s.seekGen) {
        r.seekGen = s.seekGen;
        r.phase = s.seekSeconds * rate;
    }
    // A clip that ended still has playing set in its slot, so active is what keeps it silent until
    // a new Play.
    if (!r.active) return;
    if (s.params.loop && r.phase >= n) r.phase = std::fmod(r.phase, static_cast<double>(n));

    // Gains for the end of this buffer: the centred part, and the placed part by distance and side.
    const Params& p = s.params;
    const float blend = p.spatialBlend;
    // Blend 0.25 at volume 0.8 gives 0.6 centred and 0.2 placed, the latter before distance and
    // pan.
    const float g2 = (1.0f - blend) * p.volume;
    float gl = 0.0f, gr = 0.0f;
    if (blend > 0.0f) {
        const Vector3 rel = p.position - snap.listenerPos;
        const float d = rel.Magnitude();
        const float pan = d > 1e-4f ? Vector3::Dot(rel, snap.listenerRight) / d : 0.0f;
        const auto [l, rt] = PanGains(pan);
        const float g3 = blend * p.volume * Rolloff(d, p.minDistance, p.maxDistance);
        gl = g3 * l;
        gr = g3 * rt;
    }
    // A fresh play has no earlier gains to ramp from, so it begins at its target; a running voice
    // glides there over the buffer.
    if (r.fresh) {
        r.g2 = g2;
        r.gl = gl;
        r.gr = gr;
        r.fresh = false;
    }
    const float inv = 1.0f / static_cast<float>(frames);
    const float d2 = (g2 - r.g2) * inv, dl = (gl - r.gl) * inv, dr = (gr - r.gr) * inv;
    float a2 = r.g2, al = r.gl, ar = r.gr;

    // Clip frames to advance per output frame: pitch 1 without Doppler, a 44100 Hz clip and 48000
    // Hz output give 0.91875.
    const double step = static_cast<double>(p.pitch) * p.dopplerPitch * rate / SampleRate();
    const float* data = clip.Samples().data();
    const bool stereo = clip.Channels() == 2;
    const bool loop = p.loop;
    double phase = r.phase;
    bool ended = false;
    for (int f = 0; f < frames; ++f) {
        if (phase >= n) {
            if (!loop) {
                ended = true;
                break;
            }
            // Subtracting instead of zeroing keeps the fraction, so phase 100.25 in a 100-frame
            // clip goes on at 0.25; fmod handles a step longer than the clip.
            phase -= n;
            if (phase >= n) phase = std::fmod(phase, static_cast<double>(n));
        }
        const int at = static_cast<int>(phase);
        const float t = static_cast<float>(phase - at);
        // The last frame blends towards the first one when looping, otherwise towards silence
        // (-1).
        const int next = at + 1 < n ? at + 1 : (loop ? 0 : -1);
        a2 += d2;
        al += dl;
        ar += dr;
        if (stereo) {
            const float l0 = data[2 * at], r0 = data[2 * at + 1];
            const float l1 = next >= 0 ? data[2 * next] : 0.0f, r1 = next >= 0 ? data[2 * next + 1] : 0.0f;
            const float lv = l0 + (l1 - l0) * t, rv = r0 + (r1 - r0) * t;
            const float mono = 0.5f * (lv + rv);
            out[2 * f] += lv * a2 + mono * al;
            out[2 * f + 1] += rv * a2 + mono * ar;
        } else {
            const float v0 = data[at];
            const float v1 = next >= 0 ? data[next] : 0.0f;
            const float v = v0 + (v1 - v0) * t;
            out[2 * f] += v * (a2 + al);
            out[2 * f + 1] += v * (a2 + ar);
        }
        phase += step;
    }
    r.phase = phase;
    r.g2 = g2;
    r.gl = gl;
    r.gr = gr;

    Report& rep = reports[i];
    rep.seconds.store(std::min(phase, static_cast<double>(n)) / rate, std::memory_order_relaxed);
    rep.stamp.store((static_cast<uint64_t>(r.playGen) << 32) | r.seekGen, std::memory_order_release);
    if (ended) {
        r.active = false;
        rep.endedGen.store(r.playGen, std::memory_order_release);
    }
}
