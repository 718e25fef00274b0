#pragma once
#include "Engine/Core/Vector2.h"
#include "Engine/Core/Vector3.h"
#include "Engine/Render/Color.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct Vertex {
    Vector3 position;
    Vector3 normal;
    Color color = Color::White();
    Vector2 uv;
};

/// Triangle mesh in object space, one submesh. Front faces wind clockwise seen from outside (left-handed
/// axes): for a triangle (a, b, c), Cross(b - a, c - a) points out of the surface.
/// Meshes are shared through std::shared_ptr; the GL device uploads a mesh on first draw and again after
/// MarkChanged, and frees its buffers once the last owner lets the mesh go.
class Mesh {
public:
    explicit Mesh(std::string name = "Mesh");
    ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    std::string name;
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;

    uint64_t Id() const { return id; }
    uint32_t Version() const { return version; }
    /// Call after editing vertices or indices: recomputes the bounds and asks for a fresh upload.
    void MarkChanged();
    int TriangleCount() const { return static_cast<int>(indices.size() / 3); }
    /// Object-space bounding box (zero when empty).
    Vector3 BoundsMin() const { return boundsMin; }
    Vector3 BoundsMax() const { return boundsMax; }
    Vector3 BoundsCenter() const { return (boundsMin + boundsMax) * 0.5f; }
    /// Ids of meshes deleted since the last call (any thread); devices free their buffers.
    static std::vector<uint64_t> TakeRetiredIds();

private:
    uint64_t id;
    uint32_t version = 0;
    Vector3 boundsMin, boundsMax;
};
