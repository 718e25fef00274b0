/*
 * Ties each slot of the bank to its name through one table of member pointers, which both the
 * listing and the count walk. Get shares a single loaded bank among its callers without owning it.
 */
#include "Runtime/Presentation/SoundBank.h"

#include "Engine/Audio/AudioClip.h"
#include "Engine/Core/Resources.h"

namespace {
struct Field {
    std::string_view name;
    SoundBank::S SoundBank::*member;
};
// The size is fixed by SlotCount. An entry too many does not compile, but one too few leaves a
// null member pointer that the loops below would follow, so a new slot needs its row here as well
// as the new count.
constexpr std::array<Field, SoundBank::SlotCount> Fields = {{{"crowdAmbience", &SoundBank::crowdAmbience},
                                                             {"crowdCheer", &SoundBank::crowdCheer},
                                                             {"crowdOoh", &SoundBank::crowdOoh},
                                                             {"goalHorn", &SoundBank::goalHorn},
                                                             {"whistle", &SoundBank::whistle},
                                                             {"countdown", &SoundBank::countdown},
                                                             {"engineIdle", &SoundBank::engineIdle},
                                                             {"engineHigh", &SoundBank::engineHigh},
                                                             {"boostLoop", &SoundBank::boostLoop},
                                                             {"tireSkid", &SoundBank::tireSkid},
                                                             {"jumpPuff", &SoundBank::jumpPuff},
                                                             {"pickupBig", &SoundBank::pickupBig},
                                                             {"pickupSmall", &SoundBank::pickupSmall},
                                                             {"ballLight", &SoundBank::ballLight},
                                                             {"ballMedium", &SoundBank::ballMedium},
                                                             {"ballStrong", &SoundBank::ballStrong},
                                                             {"carBump", &SoundBank::carBump},
                                                             {"demolition", &SoundBank::demolition}}};
} // namespace

// The pointers lead into this bank: writing through them changes it, and they are valid only as
// long as it lives.
std::array<SoundBank::Named, SoundBank::SlotCount> SoundBank::Slots() {
    std::array<Named, SlotCount> out;
    for (size_t i = 0; i < Fields.size(); ++i)
        out[i] = {Fields[i].name, &(this->*Fields[i].member)};
    return out;
}

int SoundBank::Filled() const {
    int n = 0;
    // Has() adds 1 or 0.
    for (const Field& f : Fields)
        n += (this->*f.member).Has();
    return n;
}

std::shared_ptr<SoundBank> SoundBank::Get() {
    // The cache is a weak pointer, so the bank goes when its last user lets go, and the next call
    // loads it again.
    if (auto bank = loaded.lock()) return bank;
    auto bank = Resources::Load<SoundBank>(ResourceName);
    loaded = bank;
    return bank;
}
