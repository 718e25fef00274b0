/*
 * Lets the vector and quaternion types be passed straight to fmt calls, with fixed decimals.
 */
#pragma once
// fmt formatters for the maths types. Vectors print as "(x.xx, y.yy, z.zz)" whatever the process locale.
#include "Engine/Core/Quaternion.h"
#include "Engine/Core/Vector2.h"
#include "Engine/Core/Vector3.h"

#include <fmt/format.h>

template <> struct fmt::formatter<Vector3> {
    // Consumes nothing, so only a plain {} works: a spec such as {:.3f} leaves text before the
    // closing brace, which fmt rejects.
    constexpr auto parse(format_parse_context& ctx) { return ctx.begin(); }
    template <class Ctx> auto format(const Vector3& v, Ctx& ctx) const {
        return fmt::format_to(ctx.out(), "({:.2f}, {:.2f}, {:.2f})", v.x, v.y, v.z);
    }
};

template <> struct fmt::formatter<Vector2> {
    constexpr auto parse(format_parse_context& ctx) { return ctx.begin(); }
    template <class Ctx> auto format(const Vector2& v, Ctx& ctx) const {
        return fmt::format_to(ctx.out(), "({:.2f}, {:.2f})", v.x, v.y);
    }
};

template <> struct fmt::formatter<Quaternion> {
    constexpr auto parse(format_parse_context& ctx) { return ctx.begin(); }
    template <class Ctx> auto format(const Quaternion& q, Ctx& ctx) const {
        // w comes last. A half-degree turn has a component near 0.00436, which two decimals would
        // print as 0.00.
        return fmt::format_to(ctx.out(), "({:.5f}, {:.5f}, {:.5f}, {:.5f})", q.x, q.y, q.z, q.w);
    }
};
