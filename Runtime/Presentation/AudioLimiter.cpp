/*
 * Builds one shared PeakLimiter in Awake and lends it to the main mixer while the component is
 * enabled; the getters read that same object. The mixer's slot and the static instance are each
 * given up only if this component still holds them, so those of a successor stay in place.
 */
#include "Runtime/Presentation/AudioLimiter.h"

#include "Engine/Audio/AudioDevice.h"
#include "Engine/Audio/AudioListener.h"
#include "Engine/Audio/AudioMixer.h"
#include "Engine/Core/GameObject.h"
#include "Runtime/Presentation/PeakLimiter.h"

AudioLimiter::~AudioLimiter() {
    Uninstall();
    if (instance == this) instance = nullptr;
}

void AudioLimiter::Awake() {
    instance = this;
    if (!gameObject().GetComponent<AudioListener>()) gameObject().AddComponent<AudioListener>();
    filter = std::make_shared<PeakLimiter>(ceilingDb, releaseSeconds, AudioDevice::OutputSampleRate());
}

void AudioLimiter::OnEnable() {
    if (filter) AudioMixer::Main().SetMasterFilter(filter);
}

void AudioLimiter::OnDisable() {
    Uninstall();
}

void AudioLimiter::OnDestroy() {
    Uninstall();
    if (instance == this) instance = nullptr;
}

void AudioLimiter::Uninstall() {
    AudioMixer& mixer = AudioMixer::Main();
    // Disable, destroy and the destructor all come here. After the first call the mixer no longer
    // holds this filter, so the later ones change nothing.
    if (filter && mixer.MasterFilter() == filter) mixer.SetMasterFilter(nullptr);
}

float AudioLimiter::TakeDeepestCutDb() {
    return filter ? filter->TakeDeepestCutDb() : 0.0f;
}

float AudioLimiter::Gain() const {
    return filter ? filter->Gain() : 1.0f;
}

float AudioLimiter::Ceiling() const {
    return filter ? filter->Ceiling() : 1.0f;
}

float AudioLimiter::Release() const {
    return filter ? filter->Release() : 0.0f;
}

float AudioLimiter::MinGainSeen() const {
    return filter ? filter->MinGainSeen() : 1.0f;
}
