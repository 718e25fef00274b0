#pragma once
#include <array>
#include <memory>
#include <string_view>

class AudioClip;

/// The match's sounds: 18 named slots, each a clip and its volume. Built in code and found by name
/// among the built-in resources.
class SoundBank {
public:
    static constexpr const char* ResourceName = "SoundBank";
    static constexpr int SlotCount = 18;

    /// One slot: a clip (none: the slot plays nothing) and its volume, 0..1.5.
    struct S {
        std::shared_ptr<const AudioClip> clip;
        float volume = 1.0f;
        bool Has() const { return clip != nullptr; }
    };

    // Crowd
    S crowdAmbience, crowdCheer, crowdOoh;
    // Match
    S goalHorn, whistle, countdown;
    // Car
    S engineIdle, engineHigh, boostLoop, tireSkid, jumpPuff, pickupBig, pickupSmall;
    // Hits
    S ballLight, ballMedium, ballStrong, carBump, demolition;

    struct Named {
        std::string_view name;
        S* slot;
    };
    /// Every slot with its field name, in field order.
    std::array<Named, SlotCount> Slots();
    /// Slots that have a clip.
    int Filled() const;

    /// The bank while it is loaded, else the resource "SoundBank" loaded now and kept (nullptr when
    /// there is none; the next call tries again).
    static std::shared_ptr<SoundBank> Get();

private:
    static inline std::weak_ptr<SoundBank> loaded;
};
