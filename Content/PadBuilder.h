#pragma once
#include "Engine/Core/Vector3.h"

#include <span>
#include <vector>

class BoostPad;
class BoostPadLook;
class Scene;

/// Makes the pads parent "BOOST_PADS" with one child per pad, each with its art under a "visual" child:
/// a base plate, neon trims and base lights, a pool of light on the floor, an orb with energy arcs, a
/// glowing shell and a halo card, and on big pads a recharge ring (inactive until a look shows it). The
/// parts are named "PadBig_" or "PadSmall_" plus the part name, as the pad look finds them.
class PadBuilder {
public:
    struct Spot {
        /// world position of the pad origin, on the floor (m)
        Vector3 position;
        bool big = false;
    };
    static std::vector<BoostPad*> Build(Scene& scene, std::span<const Spot> spots);
    /// Gives the pad its look over its art; from then on the look, not the pad, shows and hides it.
    static BoostPadLook* Dress(BoostPad& pad);
};
