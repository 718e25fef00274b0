#pragma once

/// A stage the mixer runs over its final output on the audio thread, after the master volume. It must
/// not allocate, lock or block; the mixer keeps it alive while the audio thread may still call it.
class AudioFilter {
public:
    virtual ~AudioFilter() = default;
    /// frames of interleaved samples with channels channels, changed in place
    virtual void Process(float* samples, int frames, int channels) = 0;
};
