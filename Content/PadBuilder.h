#pragma once
#include "Engine/Core/Vector3.h"

#include <span>
#include <vector>

class BoostPad;
class Scene;

/// Makes the pads parent "BOOST_PADS" with one child per pad, each with its "visual" child.
class PadBuilder {
public:
    struct Spot {
        /// world position of the pad origin, on the floor (m)
        Vector3 position;
        bool big = false;
    };
    static std::vector<BoostPad*> Build(Scene& scene, std::span<const Spot> spots);
};
