/*
 * Turns a triangle list into the Bullet mesh shape used for static collision. SetMesh filters the
 * triangles, stores vertices and indices together and then calls ShapeChanged; CreateShape reads
 * the stored arrays and bakes the world scale into a new shape. A shape works on its own copy of
 * the data, so replacing the stored arrays does not disturb one already built. Mass properties and
 * the continuous-collision radius are reported as zero.
 */
#include "Engine/Physics/MeshCollider.h"

#include "Engine/Core/GameObject.h"
#include "Engine/Core/Log.h"
#include "Engine/Physics/PhysicsWorld.h"

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>

#include <cmath>
#include <memory>

namespace {
/// A triangle-mesh shape that owns its scaled vertices and its shared-edge table.
class OwnedMeshShape : public btBvhTriangleMeshShape {
public:
    static OwnedMeshShape* Create(const std::vector<Vector3>& vertices, const std::vector<uint32_t>& indices,
                                  Vector3 scale) {
        // Bullet keeps raw pointers into these buffers, so both are filled before their addresses
        // are taken. Moving the unique_ptr later leaves Data where it is, and the pointers stay
        // valid.
        auto data = std::make_unique<Data>();
        data->vertices.reserve(vertices.size() * 3);
        for (const Vector3& v : vertices) {
            data->vertices.push_back(v.x * scale.x);
            data->vertices.push_back(v.y * scale.y);
            data->vertices.push_back(v.z * scale.z);
        }
        data->indices.assign(indices.begin(), indices.end());
        btIndexedMesh part;
        part.m_numTriangles = static_cast<int>(data->indices.size() / 3);
        part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(data->indices.data());
        part.m_triangleIndexStride = 3 * sizeof(int);
        part.m_numVertices = static_cast<int>(vertices.size());
        part.m_vertexBase = reinterpret_cast<const unsigned char*>(data->vertices.data());
        part.m_vertexStride = 3 * sizeof(float);
        part.m_indexType = PHY_INTEGER;
        part.m_vertexType = PHY_FLOAT;
        data->array.addIndexedMesh(part, PHY_INTEGER);
        return new OwnedMeshShape(std::move(data));
    }

private:
    struct Data {
        std::vector<float> vertices;
        std::vector<int> indices;
        btTriangleIndexVertexArray array;
        btTriangleInfoMap edges;
    };
    // The base is initialised before the member, so d still owns the data when &d->array is read;
    // the move comes after.
    explicit OwnedMeshShape(std::unique_ptr<Data> d)
        : btBvhTriangleMeshShape(&d->array, true), data(std::move(d)) {
        btGenerateInternalEdgeInfo(this, &data->edges);
    }
    std::unique_ptr<Data> data;
};

/// An empty mesh still needs a shape: one degenerate triangle far below everything, never touched.
const std::vector<Vector3> placeholderVertices = {{0, -1e5f, 0}, {1, -1e5f, 0}, {0, -1e5f, 1}};
// Order 0, 2, 1 gives Cross((0,0,1), (1,0,0)) = (0,1,0), a front that faces up.
const std::vector<uint32_t> placeholderIndices = {0, 2, 1};
} // namespace

void MeshCollider::SetMesh(std::vector<Vector3> v, std::vector<uint32_t> idx) {
    std::vector<uint32_t> kept;
    kept.reserve(idx.size());
    // Leftover indices that form no whole triangle count as dropped: 7 indices leave 1.
    size_t dropped = idx.size() % 3;
    for (size_t t = 0; t + 2 < idx.size(); t += 3) {
        const uint32_t a = idx[t], b = idx[t + 1], c = idx[t + 2];
        const bool inRange = a < v.size() && b < v.size() && c < v.size();
        // The range test comes first, since v[a] may not be read otherwise. The cross product is
        // twice the area, so the limit is about 5e-8 square units.
        if (!inRange || !v[a].IsFinite() || !v[b].IsFinite() || !v[c].IsFinite() ||
            Vector3::Cross(v[b] - v[a], v[c] - v[a]).SqrMagnitude() < 1e-14f) {
            dropped += 3;
            continue;
        }
        kept.insert(kept.end(), {a, b, c});
    }
    if (dropped > 0)
        Log::Warningf("PHYSICS {}: mesh collider dropped {} bad or degenerate triangle indices",
                      gameObject().Name(), dropped);
    vertices = std::move(v);
    indices = std::move(kept);
    ShapeChanged();
}

btCollisionShape* MeshCollider::CreateShape(Vector3 worldScale) const {
    if (indices.empty())
        return OwnedMeshShape::Create(placeholderVertices, placeholderIndices, Vector3::One());
    return OwnedMeshShape::Create(vertices, indices, worldScale);
}

Vector3 MeshCollider::ShapeInertia(float, Vector3) const {
    return Vector3::Zero();
}

float MeshCollider::ShapeVolume(Vector3) const {
    return 0.0f;
}

float MeshCollider::CcdRadius(Vector3) const {
    return 0.0f;
}
