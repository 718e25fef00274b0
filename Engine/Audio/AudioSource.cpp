/*
 * Ties a scene object to one mixer voice, taken in the constructor and given back in the
 * destructor. Playback calls go straight to AudioMixer::Main() by voice index, while PushAll turns
 * the public fields and the object's position into mixer parameters. With voice -1 the forwarded
 * calls do nothing, because the mixer ignores indices not in use.
 */
#include "Engine/Audio/AudioSource.h"

#include "Engine/Audio/AudioClip.h"
#include "Engine/Audio/AudioListener.h"
#include "Engine/Audio/AudioMixer.h"
#include "Engine/Core/GameObject.h"
#include "Engine/Core/Log.h"

#include <algorithm>

AudioSource::AudioSource() : voice(AudioMixer::Main().Acquire()) {
    static bool warned = false;
    if (voice < 0 && !warned) {
        warned = true;
        Log::Warningf("AUDIO all {} mixer voices are taken: new sound sources stay silent",
                      AudioMixer::MaxVoices);
    }
    live.push_back(this);
}

AudioSource::~AudioSource() {
    std::erase(live, this);
    AudioMixer::Main().Release(voice);
}

void AudioSource::SetClip(std::shared_ptr<const AudioClip> clip) {
    AudioMixer::Main().SetClip(voice, std::move(clip));
}

const std::shared_ptr<const AudioClip>& AudioSource::Clip() const {
    return AudioMixer::Main().Clip(voice);
}

void AudioSource::Play() {
    AudioMixer::Main().Play(voice);
}

void AudioSource::Stop() {
    AudioMixer::Main().Stop(voice);
}

bool AudioSource::IsPlaying() const {
    return AudioMixer::Main().IsPlaying(voice);
}

float AudioSource::Time() const {
    return static_cast<float>(AudioMixer::Main().Time(voice));
}

void AudioSource::SetTime(float seconds) {
    AudioMixer::Main().Seek(voice, seconds);
}

// The voices are indices from AudioMixer::Main(), so mixer must be that one.
void AudioSource::PushAll(AudioMixer& mixer, float dt) {
    for (AudioSource* s : live)
        s->PushTo(mixer, dt);
}

void AudioSource::PushTo(AudioMixer& mixer, float dt) {
    if (voice < 0) return;
    const Vector3 pos = transform().Position();
    velocity = hasLast && dt > 0.0f ? (pos - lastPos) / dt : Vector3::Zero();
    lastPos = pos;
    hasLast = true;

    AudioMixer::Params p;
    // Volume 0 is not a stop: the mixer keeps advancing the clip, so a source enabled again is
    // heard further along.
    p.volume = IsActiveAndEnabled() ? volume : 0.0f;
    p.pitch = pitch;
    p.loop = loop;
    p.spatialBlend = spatialBlend;
    p.minDistance = minDistance;
    p.maxDistance = maxDistance;
    p.position = pos;
    // The blend scales the shift too: level 1 at blend 0.5 counts half of each speed.
    if (const AudioListener* l = AudioListener::Current(); l && spatialBlend > 0.0f)
        p.dopplerPitch = AudioMixer::DopplerPitch(pos, velocity, l->transform().Position(), l->Velocity(),
                                                  dopplerLevel * spatialBlend);
    mixer.SetParams(voice, p);
}
