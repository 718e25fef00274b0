#pragma once
#include "Engine/Core/Quaternion.h"
#include "Engine/Core/Vector3.h"

#include <array>

/// 4x4 matrix stored column by column (element (row, col) at m[col * 4 + row]), so that it can be handed
/// to GL as it is. Points are column vectors: M * p.
struct Matrix4x4 {
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static Matrix4x4 Identity() { return {}; }
    static Matrix4x4 Translate(Vector3 t);
    static Matrix4x4 Rotate(Quaternion q);
    static Matrix4x4 Scale(Vector3 s);
    /// Translation, then rotation, then scale applied to a point: T * R * S.
    static Matrix4x4 TRS(Vector3 t, Quaternion r, Vector3 s);
    /// GL-style perspective (right-handed eye space looking along -z, depth to -1..1).
    static Matrix4x4 Perspective(float verticalFovDeg, float aspect, float nearPlane, float farPlane);

    float operator()(int row, int col) const { return m[col * 4 + row]; }
    float& operator()(int row, int col) { return m[col * 4 + row]; }
    Matrix4x4 operator*(const Matrix4x4& o) const;
    bool operator==(const Matrix4x4&) const = default;

    /// Full transform with the perspective divide.
    Vector3 MultiplyPoint(Vector3 p) const;
    /// Affine part only (no divide).
    Vector3 MultiplyPoint3x4(Vector3 p) const;
    Vector3 MultiplyVector(Vector3 v) const;
    /// Homogeneous w of M * (p, 1).
    float W(Vector3 p) const;
    Vector3 GetPosition() const { return {m[12], m[13], m[14]}; }
    /// General inverse; the identity when the matrix is singular.
    Matrix4x4 Inverse() const;
    const float* Data() const { return m.data(); }
};
