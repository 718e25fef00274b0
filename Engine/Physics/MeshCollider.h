#pragma once
#include "Engine/Physics/Collider.h"

#include <cstdint>
#include <vector>

/// A static triangle mesh in the object's local space (scaled by the object's world scale). Triangles are
/// one-sided for rays: their front is the side from which the vertices run clockwise when seen with
/// Y up in this left-handed space, i.e. the normal is Cross(b - a, c - a). Contacts on the mesh have
/// their normals corrected at shared edges, so that balls and boxes slide over triangle seams without
/// bumping. Only for static objects: on an object with a Rigidbody it is refused with a warning.
class MeshCollider : public Collider {
public:
    /// Replaces the mesh. indices hold three vertex indices per triangle; out-of-range indices and
    /// degenerate triangles are dropped with a warning.
    void SetMesh(std::vector<Vector3> vertices, std::vector<uint32_t> indices);
    const std::vector<Vector3>& Vertices() const { return vertices; }
    const std::vector<uint32_t>& Indices() const { return indices; }
    int TriangleCount() const { return static_cast<int>(indices.size() / 3); }

protected:
    Vector3 LocalCenter() const override { return Vector3::Zero(); }

private:
    btCollisionShape* CreateShape(Vector3 worldScale) const override;
    Vector3 ShapeInertia(float massKg, Vector3 worldScale) const override;
    float ShapeVolume(Vector3 worldScale) const override;
    float CcdRadius(Vector3 worldScale) const override;
    bool IsConvex() const override { return false; }

    std::vector<Vector3> vertices;
    std::vector<uint32_t> indices;
};
