/*
 * Keeps the enabled listeners in one shared list whose last entry is heard, and on each push sends
 * that one's position and right axis to the mixer.
 */
#include "Engine/Audio/AudioListener.h"

#include "Engine/Audio/AudioMixer.h"
#include "Engine/Core/GameObject.h"

#include <algorithm>

AudioListener::~AudioListener() {
    std::erase(live, this);
}

AudioListener* AudioListener::Current() {
    return live.empty() ? nullptr : live.back();
}

void AudioListener::SetVolume(float volume) {
    AudioMixer::Main().SetMasterVolume(volume);
}

float AudioListener::Volume() {
    return AudioMixer::Main().MasterVolume();
}

void AudioListener::OnEnable() {
    std::erase(live, this);
    live.push_back(this);
    // A position from before a disable is stale, so the first push after enabling gives zero
    // velocity, not a jump.
    hasLast = false;
}

void AudioListener::OnDisable() {
    std::erase(live, this);
}

void AudioListener::Push(AudioMixer& mixer, float dt) {
    AudioListener* l = Current();
    if (!l) {
        mixer.ClearListener();
        return;
    }
    const Transform& t = l->transform();
    const Vector3 pos = t.Position();
    l->velocity = l->hasLast && dt > 0.0f ? (pos - l->lastPos) / dt : Vector3::Zero();
    l->lastPos = pos;
    l->hasLast = true;
    mixer.SetListener(pos, t.Right());
}
