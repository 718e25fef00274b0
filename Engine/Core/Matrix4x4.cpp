/*
 * Builds and applies the transforms that place, turn, scale and project points. The builders start
 * from the default identity and overwrite only the elements they need, except that Rotate and
 * Perspective set the whole array. Storage runs column by column, so m[12] to m[14] hold the
 * translation and m[3], m[7], m[11] and m[15] form the bottom row that W reads. MultiplyPoint
 * joins MultiplyPoint3x4 and W for projective matrices.
 */
#include "Engine/Core/Matrix4x4.h"

#include "Engine/Core/Mathf.h"

#include <cmath>

Matrix4x4 Matrix4x4::Translate(Vector3 t) {
    Matrix4x4 r;
    r.m[12] = t.x;
    r.m[13] = t.y;
    r.m[14] = t.z;
    return r;
}

Matrix4x4 Matrix4x4::Rotate(Quaternion q) {
    // Columns are the rotated basis axes; this keeps the matrix in step with Quaternion * Vector3.
    const Vector3 c0 = q * Vector3::Right(), c1 = q * Vector3::Up(), c2 = q * Vector3::Forward();
    Matrix4x4 r;
    // Each group of four here is a column, not a row as the layout of the list suggests.
    r.m = {c0.x, c0.y, c0.z, 0, c1.x, c1.y, c1.z, 0, c2.x, c2.y, c2.z, 0, 0, 0, 0, 1};
    return r;
}

Matrix4x4 Matrix4x4::Scale(Vector3 s) {
    Matrix4x4 r;
    r.m[0] = s.x;
    r.m[5] = s.y;
    r.m[10] = s.z;
    return r;
}

Matrix4x4 Matrix4x4::TRS(Vector3 t, Quaternion q, Vector3 s) {
    Matrix4x4 r = Rotate(q);
    // Scaling the columns of the rotation equals R * S without a full product. Each factor
    // therefore acts along the object's own axis, before the turn.
    for (int row = 0; row < 3; ++row) {
        r.m[0 * 4 + row] *= s.x;
        r.m[1 * 4 + row] *= s.y;
        r.m[2 * 4 + row] *= s.z;
    }
    r.m[12] = t.x;
    r.m[13] = t.y;
    r.m[14] = t.z;
    return r;
}

// The near and far planes must differ and the aspect must not be zero, as both end up in divisors.
// With n = 1 and f = 3 the depth terms are -2 and -3: a point at z = -1 gets depth -1 over w 1, so
// -1, and one at z = -3 gets 3 over w 3, so 1.
Matrix4x4 Matrix4x4::Perspective(float fovDeg, float aspect, float n, float f) {
    const float t = 1.0f / std::tan(fovDeg * Mathf::Deg2Rad * 0.5f);
    Matrix4x4 r;
    // The default identity has to go first: its 1 in m[15] would otherwise be added to w.
    r.m = {};
    r(0, 0) = t / aspect;
    r(1, 1) = t;
    r(2, 2) = (f + n) / (n - f);
    r(2, 3) = 2.0f * f * n / (n - f);
    // Makes w equal to -z, the distance ahead of the eye, so that the divide shrinks far things.
    r(3, 2) = -1.0f;
    return r;
}

// The right-hand matrix acts on a point first: (A * B) * p is A * (B * p).
Matrix4x4 Matrix4x4::operator*(const Matrix4x4& o) const {
    Matrix4x4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k)
                s += (*this)(row, k) * o(k, c);
            r(row, c) = s;
        }
    return r;
}

// Ignores the bottom row, so it matches MultiplyPoint only where that row is 0, 0, 0, 1, as in
// what TRS builds.
Vector3 Matrix4x4::MultiplyPoint3x4(Vector3 p) const {
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

float Matrix4x4::W(Vector3 p) const {
    return m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
}

Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
    const Vector3 a = MultiplyPoint3x4(p);
    const float w = W(p);
    // A point with w of 0 has no finite projection; it comes back undivided. A negative w, for a
    // point behind the eye, is still divided through and mirrors the point, so callers that care
    // must check W themselves.
    return w != 0.0f ? a / w : a;
}

// Leaves out the translation column, as directions have no position. Scale still applies, so a
// unit vector may not stay one.
Vector3 Matrix4x4::MultiplyVector(Vector3 v) const {
    return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
            m[2] * v.x + m[6] * v.y + m[10] * v.z};
}

Matrix4x4 Matrix4x4::Inverse() const {
    // Cofactor expansion; fine for the handful of inversions a frame needs.
    const auto& a = m;
    // Collects the adjugate, the cofactors already transposed, so that only the division by the
    // determinant remains.
    std::array<float, 16> inv{};
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
              a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    // Reuses the cofactors above: the first column of the matrix times the first row of the
    // adjugate is the determinant.
    const float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    // The limit is absolute, not relative to the size of the elements. A uniform scale of 0.001
    // has a determinant of 1e-9 and passes; one of 1e-11 gives 1e-33 and yields the identity.
    if (std::fabs(det) < 1e-30f) return Identity();
    Matrix4x4 r;
    for (int i = 0; i < 16; ++i)
        r.m[i] = inv[i] / det;
    return r;
}
