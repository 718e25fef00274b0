/*
 * Turns a screen size into a canvas scale by blending the width and height ratios as logarithms.
 */
#include "Engine/UI/CanvasScaler.h"

#include <algorithm>
#include <cmath>

float CanvasScaler::ScaleFactor(int width, int height) const {
    const float w = static_cast<float>(std::max(1, width)), h = static_cast<float>(std::max(1, height));
    const float rw = std::max(1.0f, referenceResolution.x), rh = std::max(1.0f, referenceResolution.y);
    const float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    if (m == 1.0f) return h / rh; // exact for the common case
    // A screen twice the reference width at equal height, blended at 0.5, gives 2^0.5, about 1.41.
    const float logW = std::log2(w / rw), logH = std::log2(h / rh);
    return std::exp2(logW + (logH - logW) * m);
}
