#pragma once
#include "Engine/Render/Color.h"

#include <algorithm>
#include <initializer_list>
#include <type_traits>
#include <utility>
#include <vector>

/// A value over a particle's life, 0 at birth and 1 at death, linear between keys and flat past the
/// first and last. An empty curve is the neutral multiplier everywhere (1, or white), so a curve left
/// unset changes nothing.
template <class T> class ParticleCurve {
public:
    ParticleCurve() = default;
    /// (life fraction, value) pairs in any order.
    ParticleCurve(std::initializer_list<std::pair<float, T>> k) : keys(k) {
        std::stable_sort(keys.begin(), keys.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    static ParticleCurve Constant(T v) { return {{0.0f, v}}; }
    static ParticleCurve Linear(T from, T to) { return {{0.0f, from}, {1.0f, to}}; }

    T Evaluate(float t) const {
        if (keys.empty()) return Neutral();
        if (t <= keys.front().first) return keys.front().second;
        for (size_t i = 1; i < keys.size(); ++i) {
            const auto& [t1, v1] = keys[i];
            if (t > t1) continue;
            const auto& [t0, v0] = keys[i - 1];
            return t1 > t0 ? Mix(v0, v1, (t - t0) / (t1 - t0)) : v1;
        }
        return keys.back().second;
    }
    bool Empty() const { return keys.empty(); }

private:
    static T Neutral() {
        if constexpr (std::is_same_v<T, Color>)
            return Color::White();
        else
            return T(1);
    }
    static T Mix(T a, T b, float t) {
        if constexpr (std::is_same_v<T, Color>)
            return Color::Lerp(a, b, t);
        else
            return a + (b - a) * t;
    }
    std::vector<std::pair<float, T>> keys;
};

using FloatCurve = ParticleCurve<float>;
using ColorCurve = ParticleCurve<Color>;
