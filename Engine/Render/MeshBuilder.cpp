/*
 * Builds geometry by appending vertices and index triples to two growing lists, which Build copies
 * into a new Mesh. Each shape works out its points around its own centre, rotates them and then
 * adds the centre. AddTriangle makes the last decision on winding: it compares the corners with
 * their vertex normals, so a shape must give right normals but may list corners either way round.
 * Vertices have to be added before a triangle names them. Corners are repeated wherever
 * neighbouring faces need their own normal, colour or uv.
 */
#include "Engine/Render/MeshBuilder.h"

#include "Engine/Core/Mathf.h"

#include <algorithm>
#include <cmath>

uint32_t MeshBuilder::AddVertex(const Vertex& v) {
    vertices.push_back(v);
    // The lists only grow, so this index stays good for the builder's whole life.
    return static_cast<uint32_t>(vertices.size() - 1);
}

void MeshBuilder::AddTriangle(uint32_t a, uint32_t b, uint32_t c) {
    const Vertex& va = vertices[a];
    const Vertex& vb = vertices[b];
    const Vertex& vc = vertices[c];
    const Vector3 face = Vector3::Cross(vb.position - va.position, vc.position - va.position);
    // The cross product's length is twice the area, so this drops triangles where it is under
    // 1e-10: legs of 1e-6 at a right angle give 1e-12 and go. Shapes rely on this to lose quads
    // that collapse to a line or point, as at a sphere's north pole. The limit is absolute, so
    // very small models can lose real triangles too.
    if (face.SqrMagnitude() < 1e-20f) return;
    const Vector3 want = va.normal + vb.normal + vc.normal;
    // Only the sign matters, so the summed normals need no normalising. Swapping two corners
    // reverses the winding, and a dot product of exactly zero keeps the order given.
    if (Vector3::Dot(face, want) < 0.0f) std::swap(b, c);
    indices.insert(indices.end(), {a, b, c});
}

std::shared_ptr<Mesh> MeshBuilder::Build(std::string name) const {
    auto out = std::make_shared<Mesh>(std::move(name));
    out->vertices = vertices;
    out->indices = indices;
    // The bounds are worked out here, so this must follow the two copies. The builder keeps its
    // own lists and can go on growing and build again.
    out->MarkChanged();
    return out;
}

// Takes four corners in order around a flat quad, relative to center and before rotation. Here the
// corner order does matter, because the normal comes from it: listing the corners backwards turns
// the face round. The four vertices belong to this face alone, which keeps box edges hard.
void MeshBuilder::Face(Vector3 center, Quaternion rot, Color c, Vector3 p0, Vector3 p1, Vector3 p2,
                       Vector3 p3) {
    // For the +x side of a box the edges are (0, 2y, 0) and (0, 2y, 2z), whose cross product is
    // (4yz, 0, 0), pointing out along +x.
    const Vector3 n = (rot * Vector3::Cross(p1 - p0, p2 - p0)).Normalized();
    const Vector2 uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const Vector3 ps[4] = {p0, p1, p2, p3};
    uint32_t idx[4];
    for (int i = 0; i < 4; ++i)
        idx[i] = AddVertex({center + rot * ps[i], n, c, uvs[i]});
    AddTriangle(idx[0], idx[1], idx[2]);
    AddTriangle(idx[0], idx[2], idx[3]);
}

// The three-cornered form of Face, with the same rule that corner order sets the normal.
void MeshBuilder::Tri(Vector3 center, Quaternion rot, Color c, Vector3 p0, Vector3 p1, Vector3 p2) {
    const Vector3 n = (rot * Vector3::Cross(p1 - p0, p2 - p0)).Normalized();
    const uint32_t a = AddVertex({center + rot * p0, n, c, {0, 0}});
    const uint32_t b = AddVertex({center + rot * p1, n, c, {1, 0}});
    const uint32_t d = AddVertex({center + rot * p2, n, c, {0, 1}});
    AddTriangle(a, b, d);
}

MeshBuilder& MeshBuilder::Box(Vector3 center, Vector3 size, Color c, Quaternion rot) {
    const float x = size.x * 0.5f, y = size.y * 0.5f, z = size.z * 0.5f;
    // Each face listed so that Cross(p1 - p0, p2 - p0) points outwards.
    Face(center, rot, c, {x, -y, -z}, {x, y, -z}, {x, y, z}, {x, -y, z});     // +x
    Face(center, rot, c, {-x, -y, z}, {-x, y, z}, {-x, y, -z}, {-x, -y, -z}); // -x
    Face(center, rot, c, {-x, y, -z}, {-x, y, z}, {x, y, z}, {x, y, -z});     // +y
    Face(center, rot, c, {-x, -y, z}, {-x, -y, -z}, {x, -y, -z}, {x, -y, z}); // -y
    Face(center, rot, c, {x, -y, z}, {x, y, z}, {-x, y, z}, {-x, -y, z});     // +z
    Face(center, rot, c, {-x, -y, -z}, {-x, y, -z}, {x, y, -z}, {x, -y, -z}); // -z
    return *this;
}

MeshBuilder& MeshBuilder::Wedge(Vector3 center, Vector3 size, Color c, Quaternion rot) {
    const float x = size.x * 0.5f, y = size.y * 0.5f, z = size.z * 0.5f;
    Face(center, rot, c, {-x, -y, z}, {-x, -y, -z}, {x, -y, -z}, {x, -y, z}); // bottom
    Face(center, rot, c, {-x, -y, -z}, {-x, y, -z}, {x, y, -z}, {x, -y, -z}); // back
    // The cross product here is (0, 4xz, 4xy), so the slope faces up and forward; a unit cube size
    // gives (0, 1, 1) before normalising, a 45 degree ramp.
    Face(center, rot, c, {-x, y, -z}, {-x, -y, z}, {x, -y, z}, {x, y, -z});   // slope
    Tri(center, rot, c, {x, -y, -z}, {x, y, -z}, {x, -y, z});                 // +x side
    Tri(center, rot, c, {-x, -y, -z}, {-x, -y, z}, {-x, y, -z});              // -x side
    return *this;
}

MeshBuilder& MeshBuilder::Cylinder(Vector3 center, float radius, float length, Color c, Quaternion rot,
                                   int segments) {
    // Fewer than three sides would enclose no volume.
    segments = std::max(segments, 3);
    const float h = length * 0.5f;
    // One centre vertex serves every triangle of its cap, as they all share one normal.
    const uint32_t topCentre =
        AddVertex({center + rot * Vector3{0, h, 0}, rot * Vector3::Up(), c, {0.5f, 0.5f}});
    const uint32_t bottomCentre =
        AddVertex({center + rot * Vector3{0, -h, 0}, rot * Vector3::Down(), c, {0.5f, 0.5f}});
    for (int i = 0; i < segments; ++i) {
        const float a0 = 2.0f * Mathf::PI * static_cast<float>(i) / static_cast<float>(segments);
        // The last segment ends at i + 1 = segments, a full turn with u = 1. Its end vertices are
        // separate from the first segment's, so the texture does not run backwards across the
        // seam.
        const float a1 = 2.0f * Mathf::PI * static_cast<float>(i + 1) / static_cast<float>(segments);
        const Vector3 d0{std::cos(a0), 0, std::sin(a0)}, d1{std::cos(a1), 0, std::sin(a1)};
        const float u0 = static_cast<float>(i) / static_cast<float>(segments);
        const float u1 = static_cast<float>(i + 1) / static_cast<float>(segments);
        // Side normals point straight out from the axis, so adjoining segments have matching
        // normals at their common edge and shade as a smooth curve.
        const uint32_t s0 =
            AddVertex({center + rot * (d0 * radius + Vector3{0, -h, 0}), rot * d0, c, {u0, 0}});
        const uint32_t s1 =
            AddVertex({center + rot * (d1 * radius + Vector3{0, -h, 0}), rot * d1, c, {u1, 0}});
        const uint32_t s2 =
            AddVertex({center + rot * (d1 * radius + Vector3{0, h, 0}), rot * d1, c, {u1, 1}});
        const uint32_t s3 =
            AddVertex({center + rot * (d0 * radius + Vector3{0, h, 0}), rot * d0, c, {u0, 1}});
        AddTriangle(s0, s1, s2);
        AddTriangle(s0, s2, s3);
        // The rim is added again with the cap's normal; reusing the side vertices would shade the
        // sharp edge as if it were rounded. Angles run from +x to +z, so Cross(d0, d1) points
        // down: AddTriangle swaps the top triangle and keeps the bottom one.
        const uint32_t t0 =
            AddVertex({center + rot * (d0 * radius + Vector3{0, h, 0}), rot * Vector3::Up(), c, {}});
        const uint32_t t1 =
            AddVertex({center + rot * (d1 * radius + Vector3{0, h, 0}), rot * Vector3::Up(), c, {}});
        AddTriangle(topCentre, t0, t1);
        const uint32_t b0 =
            AddVertex({center + rot * (d0 * radius + Vector3{0, -h, 0}), rot * Vector3::Down(), c, {}});
        const uint32_t b1 =
            AddVertex({center + rot * (d1 * radius + Vector3{0, -h, 0}), rot * Vector3::Down(), c, {}});
        AddTriangle(bottomCentre, b0, b1);
    }
    return *this;
}

namespace {
/// Unit direction on a sphere: latitude index over rings from the north pole, longitude over segments.
Vector3 Direction(int ring, int rings, int seg, int segments) {
    const float theta = Mathf::PI * static_cast<float>(ring) / static_cast<float>(rings);
    const float phi = 2.0f * Mathf::PI * static_cast<float>(seg) / static_cast<float>(segments);
    return {std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
}
} // namespace

MeshBuilder& MeshBuilder::Sphere(Vector3 center, float radius, Color c, int rings, int segments) {
    // With no stretch the two equator rows coincide, and AddTriangle drops the band between them.
    SphereLike(center, radius, 0.0f, c, Quaternion::Identity(), rings, segments);
    return *this;
}

MeshBuilder& MeshBuilder::Capsule(Vector3 center, float radius, float height, Color c, Quaternion rot,
                                  int segments) {
    // The stretch is half the straight part: height 2 and radius 0.5 give 0.5, and the cap adds
    // 0.5 more to reach 1 above the centre. A height below twice the radius gives a plain sphere,
    // taller than asked.
    SphereLike(center, radius, std::max(0.0f, height * 0.5f - radius), c, rot, segments, segments);
    return *this;
}

void MeshBuilder::SphereLike(Vector3 center, float radius, float stretch, Color c, Quaternion rot, int rings,
                             int segments) {
    segments = std::max(segments, 3);
    // Halving and doubling rounds odd counts down, with 4 as the least: 7 becomes 6 and 1 becomes
    // 4.
    rings = std::max(2, rings / 2) * 2; // even, so that the equator is a row
    // Rows from the north pole down; the equator comes twice, once raised and once lowered by stretch,
    // and the band between the two copies is a capsule's straight part.
    struct Row {
        int ring;
        float lift;
    };
    std::vector<Row> rows;
    for (int r = 0; r <= rings; ++r) {
        // Four rings give six rows: 0, 1 and 2 raised, then 2, 3 and 4 lowered.
        if (r == rings / 2) {
            rows.push_back({r, stretch});
            rows.push_back({r, -stretch});
        } else {
            rows.push_back({r, r < rings / 2 ? stretch : -stretch});
        }
    }
    // Taken before this part adds anything, so its indices stay right when the builder already
    // holds other parts.
    const uint32_t base = static_cast<uint32_t>(vertices.size());
    for (size_t k = 0; k < rows.size(); ++k)
        for (int s = 0; s <= segments; ++s) {
            const Vector3 d = Direction(rows[k].ring, rings, s, segments);
            // The normal leaves out the lift, so both equator copies point sideways and the
            // straight part shades as a cylinder.
            const Vector3 n = rot * d;
            AddVertex({center + rot * (d * radius + Vector3{0, rows[k].lift, 0}),
                       n,
                       c,
                       {static_cast<float>(s) / static_cast<float>(segments),
                        1.0f - static_cast<float>(k) / static_cast<float>(rows.size() - 1)}});
        }
    const uint32_t rowLen = static_cast<uint32_t>(segments + 1);
    for (size_t k = 0; k + 1 < rows.size(); ++k)
        for (int s = 0; s < segments; ++s) {
            // Rows lie end to end. With 24 segments a row has 25 vertices, so row 1, segment 3
            // starts at base + 28 and the vertex below it is base + 53.
            const uint32_t i0 = base + static_cast<uint32_t>(k) * rowLen + static_cast<uint32_t>(s);
            const uint32_t i1 = i0 + 1, i2 = i0 + rowLen, i3 = i0 + rowLen + 1;
            AddTriangle(i0, i2, i3);
            AddTriangle(i0, i3, i1);
        }
}

// Quads share no vertices, since a shared one would blend the colours of its neighbours. Normals
// still follow the sphere, so shading stays round while colours jump. paint runs once for each
// quad, 24 * 48 = 1152 times by default, and must hold a function, as calling an empty
// std::function throws.
MeshBuilder& MeshBuilder::PaintedSphere(Vector3 center, float radius, const Paint& paint, int rings,
                                        int segments) {
    segments = std::max(segments, 3);
    rings = std::max(rings, 2);
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const Vector3 d0 = Direction(r, rings, s, segments), d1 = Direction(r, rings, s + 1, segments);
            const Vector3 d2 = Direction(r + 1, rings, s + 1, segments),
                          d3 = Direction(r + 1, rings, s, segments);
            // Each quad takes the colour at its centre, so panel edges stay sharp.
            const Color c = paint((d0 + d1 + d2 + d3).Normalized());
            const Vector3 ds[4] = {d0, d1, d2, d3};
            uint32_t idx[4];
            for (int i = 0; i < 4; ++i)
                idx[i] = AddVertex({center + ds[i] * radius, ds[i], c, {}});
            AddTriangle(idx[0], idx[1], idx[2]);
            AddTriangle(idx[0], idx[2], idx[3]);
        }
    return *this;
}

MeshBuilder& MeshBuilder::Disc(Vector3 center, float radius, Color c, Quaternion rot, int segments) {
    // With an inner radius of zero both inner corners fall on the centre, so the second triangle
    // of each segment is dropped and a fan remains.
    return Ring(center, 0.0f, radius, c, rot, segments);
}

MeshBuilder& MeshBuilder::Ring(Vector3 center, float innerRadius, float outerRadius, Color c, Quaternion rot,
                               int segments, float startDeg, float sweepDeg) {
    segments = std::max(segments, 3);
    const Vector3 n = rot * Vector3::Up();
    for (int i = 0; i < segments; ++i) {
        // The segments divide the sweep, not the full circle: 48 of them step 7.5 degrees over 360
        // but 1.875 over 90. A negative sweep still faces along n, because AddTriangle corrects
        // the winding.
        const float a0 =
            (startDeg + sweepDeg * static_cast<float>(i) / static_cast<float>(segments)) * Mathf::Deg2Rad;
        const float a1 =
            (startDeg + sweepDeg * static_cast<float>(i + 1) / static_cast<float>(segments)) * Mathf::Deg2Rad;
        const Vector3 d0{std::cos(a0), 0, std::sin(a0)}, d1{std::cos(a1), 0, std::sin(a1)};
        const uint32_t o0 = AddVertex({center + rot * (d0 * outerRadius), n, c, {}});
        const uint32_t o1 = AddVertex({center + rot * (d1 * outerRadius), n, c, {}});
        const uint32_t i0 = AddVertex({center + rot * (d0 * innerRadius), n, c, {}});
        const uint32_t i1 = AddVertex({center + rot * (d1 * innerRadius), n, c, {}});
        AddTriangle(i0, o0, o1);
        AddTriangle(i0, o1, i1);
    }
    return *this;
}

MeshBuilder& MeshBuilder::Quad(Vector3 center, Vector2 size, Color c, Quaternion rot) {
    // The second component of size runs along z, as the quad lies flat in x and z.
    const float x = size.x * 0.5f, z = size.y * 0.5f;
    Face(center, rot, c, {-x, 0, -z}, {-x, 0, z}, {x, 0, z}, {x, 0, -z});
    return *this;
}

// Each call to these helpers builds a new mesh with its own id, so keep the result and share it
// rather than calling again for every object.
std::shared_ptr<Mesh> Primitives::Box(Vector3 size) {
    return MeshBuilder().Box({}, size, Color::White()).Build("Box");
}
std::shared_ptr<Mesh> Primitives::Wedge(Vector3 size) {
    return MeshBuilder().Wedge({}, size, Color::White()).Build("Wedge");
}
std::shared_ptr<Mesh> Primitives::Cylinder(float radius, float length) {
    return MeshBuilder().Cylinder({}, radius, length, Color::White()).Build("Cylinder");
}
std::shared_ptr<Mesh> Primitives::Sphere(float radius) {
    return MeshBuilder().Sphere({}, radius, Color::White()).Build("Sphere");
}
std::shared_ptr<Mesh> Primitives::Capsule(float radius, float height) {
    return MeshBuilder().Capsule({}, radius, height, Color::White()).Build("Capsule");
}
std::shared_ptr<Mesh> Primitives::Disc(float radius) {
    return MeshBuilder().Disc({}, radius, Color::White()).Build("Disc");
}
std::shared_ptr<Mesh> Primitives::Quad(Vector2 size) {
    return MeshBuilder().Quad({}, size, Color::White()).Build("Quad");
}
