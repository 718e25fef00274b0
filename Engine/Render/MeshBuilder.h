#pragma once
#include "Engine/Core/Quaternion.h"
#include "Engine/Core/Vector2.h"
#include "Engine/Core/Vector3.h"
#include "Engine/Render/Color.h"
#include "Engine/Render/Mesh.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

/// Puts primitives together into one mesh. Each part takes its centre and rotation in the mesh's space and
/// a colour that goes into the vertex colours, so a whole model can be one mesh on one material.
/// Triangles are wound from their vertex normals, so every part shows its outside.
class MeshBuilder {
public:
    using Paint = std::function<Color(Vector3 unitDirection)>;

    /// size: full extents along local x, y, z.
    MeshBuilder& Box(Vector3 center, Vector3 size, Color c, Quaternion rot = Quaternion::Identity());
    /// A ramp in the box size: full height at the back (-z), sloping to nothing at the front (+z).
    MeshBuilder& Wedge(Vector3 center, Vector3 size, Color c, Quaternion rot = Quaternion::Identity());
    /// Axis along local y; length is the full length.
    MeshBuilder& Cylinder(Vector3 center, float radius, float length, Color c,
                          Quaternion rot = Quaternion::Identity(), int segments = 24);
    MeshBuilder& Sphere(Vector3 center, float radius, Color c, int rings = 16, int segments = 24);
    /// A sphere whose faces are each filled with paint(direction of the face centre): sharp patterns.
    MeshBuilder& PaintedSphere(Vector3 center, float radius, const Paint& paint, int rings = 24,
                               int segments = 48);
    /// Axis along local y; height is the full height, caps included.
    MeshBuilder& Capsule(Vector3 center, float radius, float height, Color c,
                         Quaternion rot = Quaternion::Identity(), int segments = 16);
    /// Facing local +y.
    MeshBuilder& Disc(Vector3 center, float radius, Color c, Quaternion rot = Quaternion::Identity(),
                      int segments = 32);
    /// Flat annulus facing local +y; a sweep below 360 degrees makes an arc starting at local +x and turning
    /// toward +z.
    MeshBuilder& Ring(Vector3 center, float innerRadius, float outerRadius, Color c,
                      Quaternion rot = Quaternion::Identity(), int segments = 48, float startDeg = 0.0f,
                      float sweepDeg = 360.0f);
    /// Flat rectangle facing local +y; size along local x and z.
    MeshBuilder& Quad(Vector3 center, Vector2 size, Color c, Quaternion rot = Quaternion::Identity());

    uint32_t AddVertex(const Vertex& v);
    /// Adds the triangle wound so that its face points along its vertex normals; drops degenerate ones.
    void AddTriangle(uint32_t a, uint32_t b, uint32_t c);
    bool Empty() const { return vertices.empty(); }
    std::shared_ptr<Mesh> Build(std::string name) const;

private:
    void Face(Vector3 center, Quaternion rot, Color c, Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3);
    void SphereLike(Vector3 center, float radius, float stretch, Color c, Quaternion rot, int rings,
                    int segments);
    void Tri(Vector3 center, Quaternion rot, Color c, Vector3 p0, Vector3 p1, Vector3 p2);
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
};

/// Ready-made single-part meshes in white, centred on the origin.
struct Primitives {
    static std::shared_ptr<Mesh> Box(Vector3 size = Vector3::One());
    static std::shared_ptr<Mesh> Wedge(Vector3 size = Vector3::One());
    static std::shared_ptr<Mesh> Cylinder(float radius = 0.5f, float length = 1.0f);
    static std::shared_ptr<Mesh> Sphere(float radius = 0.5f);
    static std::shared_ptr<Mesh> Capsule(float radius = 0.5f, float height = 2.0f);
    static std::shared_ptr<Mesh> Disc(float radius = 0.5f);
    static std::shared_ptr<Mesh> Quad(Vector2 size = Vector2::One());
};
