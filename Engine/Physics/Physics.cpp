/*
 * Keeps the global physics settings, forwards steps to the world and answers ray and sphere
 * queries. A query normalises its direction, caps its length, gathers candidate objects from
 * Bullet's broadphase and tests those; boxes and spheres get closed-form ray tests, meshes go
 * through Bullet's triangle test on small pieces. Ray hits flow into a sink that keeps either the
 * nearest hit or one per collider, while sphere sweeps record theirs directly. Several buffers are
 * static and reused, so queries must run one at a time, and results are copied out before the next
 * one starts.
 */
#include "Engine/Physics/Physics.h"

#include "Engine/Core/Mathf.h"
#include "Engine/Core/Time.h"
#include "Engine/Physics/PhysicsWorld.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <map>
#include <memory>
#include <span>
#include <vector>

using namespace PhysicsInternal;

// ---------------------------------------------------------------------------------------------------
// Settings

Vector3 Physics::Gravity() {
    return CurrentSettings().gravity;
}

// A vector with a NaN or infinite component is ignored and the previous gravity stays.
void Physics::SetGravity(Vector3 g) {
    if (g.IsFinite()) CurrentSettings().gravity = g;
}

int Physics::SolverIterations() {
    return CurrentSettings().iterations;
}

// Values below 1 are raised to 1. The settings live outside the world, so this also works before
// one exists; a live world is told at once.
void Physics::SetSolverIterations(int n) {
    CurrentSettings().iterations = std::max(1, n);
    if (World* w = World::Get()) w->ApplySettings();
}

int Physics::SolverVelocityIterations() {
    return CurrentSettings().velocityIterations;
}

void Physics::SetSolverVelocityIterations(int n) {
    CurrentSettings().velocityIterations = std::max(1, n);
}

float Physics::BounceThreshold() {
    return CurrentSettings().bounceThreshold;
}

void Physics::SetBounceThreshold(float v) {
    // std::max(0.0f, NaN) returns 0, so without this test a NaN would silently become a threshold
    // of zero, and infinity would be stored as it is.
    if (!std::isfinite(v)) return;
    CurrentSettings().bounceThreshold = std::max(0.0f, v);
    if (World* w = World::Get()) w->ApplySettings();
}

bool Physics::QueriesHitTriggers() {
    return CurrentSettings().queriesHitTriggers;
}

void Physics::SetQueriesHitTriggers(bool on) {
    CurrentSettings().queriesHitTriggers = on;
}

bool Physics::AutoSimulation() {
    return CurrentSettings().autoSimulation;
}

void Physics::SetAutoSimulation(bool on) {
    CurrentSettings().autoSimulation = on;
}

// Assigning a fresh Settings restores the defaults in one go; a live world must then be told, as
// it is after the single setters that call ApplySettings.
void Physics::ResetSettings() {
    CurrentSettings() = Settings{};
    if (World* w = World::Get()) w->ApplySettings();
}

// ---------------------------------------------------------------------------------------------------
// Stepping

namespace {
uint64_t stepCount = 0;
}

void Physics::Simulate(float dt) {
    World* w = World::Get();
    // Counts only steps with a positive, finite dt that are not requested from inside a running
    // step. The count rises without a world too, and before the step runs, so code called during
    // the step already reads the new number.
    if (dt > 0.0f && std::isfinite(dt) && !(w && w->Stepping())) ++stepCount;
    if (w) w->Simulate(dt);
}

uint64_t Physics::StepCount() {
    return stepCount;
}

void Physics::SyncTransforms() {
    // Does nothing in the middle of a step, when the world is working on those same transforms.
    if (World* w = World::Get(); w && !w->Stepping()) w->SyncTransforms();
}

float Physics::InterpolationFactor() {
    // Written as a negated comparison so that NaN is caught along with zero and negative steps; 1
    // then means the latest state.
    if (!(Time::fixedDeltaTime > 0.0f)) return 1.0f;
    // The clocks are subtracted in double, because two large, nearly equal times would lose the
    // small difference in float. With a step of 0.02 s and 0.005 s elapsed since the last one, the
    // factor is 0.25.
    const double into = Time::timeAsDouble - Time::fixedTimeAsDouble;
    return Mathf::Clamp01(static_cast<float>(into / Time::fixedDeltaTime));
}

// ---------------------------------------------------------------------------------------------------
// Queries

namespace {
/// Rays and sweeps of "infinite" length stop here (m): far beyond the arena, short enough to keep
/// single-precision hit distances to a fraction of a millimetre.
constexpr float LongestQuery = 1000.0f;

// The query's trigger choice is resolved to a plain bool once, so the global setting is not looked
// up again for each collider.
struct Filter {
    uint32_t layerMask;
    bool hitTriggers;
};

bool HitTriggers(QueryTriggerInteraction q) {
    return q == QueryTriggerInteraction::UseGlobal ? Physics::QueriesHitTriggers()
                                                   : q == QueryTriggerInteraction::Collide;
}

// A null or inactive slot fails, so callers can pass on the result of a lookup unchecked. The
// layer picks one bit of the mask: layer 3 with mask 8 gives (8 >> 3) & 1 = 1 and passes.
bool ColliderPasses(const ColliderSlot* s, const Filter& f) {
    if (!s || !s->Active()) return false;
    if (s->collider->IsTrigger() && !f.hitTriggers) return false;
    return ((f.layerMask >> s->collider->Layer()) & 1u) != 0;
}

// A collider that is a child of a body's compound has no world transform of its own: it is the
// body's transform times the child's. The multiplication order matters, since the child transform
// is expressed in the body's frame.
btTransform ShapeWorldTransform(const ColliderSlot& s) {
    btTransform t = s.CollisionObject()->getWorldTransform();
    if (s.body && s.childIndex >= 0) t = t * s.body->compound->getChildTransform(s.childIndex);
    return t;
}

/// Distance (m) from a world point to a convex collider's surface, negative inside; meshes give +inf.
float ConvexDistance(const ColliderSlot& s, Vector3 p) {
    const btCollisionShape* shape = s.shape.get();
    // Going into the shape's frame makes the box axis-aligned and centred on the origin. The
    // transform has no scale, so distances measured there are world distances.
    const btVector3 local = ShapeWorldTransform(s).invXform(ToBt(p));
    if (shape->getShapeType() == SPHERE_SHAPE_PROXYTYPE)
        return local.length() - static_cast<const btSphereShape*>(shape)->getRadius();
    if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
        const btVector3 half = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
        // q is how far the point lies beyond each face pair. For half extents of 1, the point
        // (3,0,0) gives q = (2,-1,-1) and a distance of 2; the point (0.5,0,0) gives q =
        // (-0.5,-1,-1), nothing outside, and -0.5, the depth below the nearest face.
        const btVector3 q = local.absolute() - half;
        const btVector3 outside(std::max(q.x(), 0.0f), std::max(q.y(), 0.0f), std::max(q.z(), 0.0f));
        return outside.length() + std::min(std::max(q.x(), std::max(q.y(), q.z())), 0.0f);
    }
    return Physics::Infinity;
}

// The id travels with the hit because it is needed for merging hits on one collider and for
// breaking ties in distance.
struct Hit {
    RaycastHit hit;
    int colliderId;
};

/// Reused between queries so that none allocates once warmed up.
std::vector<Hit>& Scratch() {
    // The contents stay valid only until the next call to Query, which clears them but keeps the
    // capacity.
    static std::vector<Hit> hits;
    return hits;
}

// Keeps at most one hit per collider. A later hit on the same collider replaces the stored one
// only when strictly nearer, so at equal distance the first one found stays. The search is linear,
// which suits the short lists a query produces.
void Record(std::vector<Hit>& hits, const ColliderSlot* s, Vector3 point, Vector3 normal, float distance) {
    for (Hit& h : hits)
        if (h.colliderId == s->id) {
            if (distance < h.hit.distance) h.hit = {point, normal, distance, h.hit.collider, h.hit.rigidbody};
            return;
        }
    // A collider in a body reports that body's rigidbody; one that merely follows a body reports
    // the followed one; otherwise the pointer is null.
    Rigidbody* rb = s->body ? s->body->rb : (s->follows ? s->follows->rb : nullptr);
    hits.push_back({{point, normal, distance, s->collider, rb}, s->id});
}

void SortHits(std::vector<Hit>& hits) {
    std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
        // Broadphase order depends on the state of its tree, and std::sort does not preserve the
        // order of equals. The id as second key makes the result the same for the same set of
        // hits.
        if (a.hit.distance != b.hit.distance) return a.hit.distance < b.hit.distance;
        return a.colliderId < b.colliderId;
    });
}

/// Exact rays against a box or a sphere: the distance along the unit direction and the surface normal
/// (world). Bullet's iterative convex casts are a little off on large boxes, and the wheels need
/// millimetres. A ray that starts inside misses. The shape's frame is worked out once for every ray of
/// one direction.
class ConvexRays {
public:
    // The transpose of a rotation is its inverse, so this turns the world direction into the
    // shape's frame and keeps its length at 1. Only a raw pointer to the shape is held, so the
    // object must not outlive the slot's shape.
    ConvexRays(const ColliderSlot& s, Vector3 dir)
        : t(ShapeWorldTransform(s)), d(t.getBasis().transpose() * ToBt(dir)), shape(s.shape.get()) {}

    // Writes distance and normal only when it returns true; callers must not read them after a
    // miss.
    bool Hit(Vector3 from, float length, float& distance, Vector3& normal) const {
        const btVector3 o = t.invXform(ToBt(from));
        if (shape->getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
            const float r = static_cast<const btSphereShape*>(shape)->getRadius();
            // With a unit d, points at distance t along the ray lie on the sphere when t*t + 2*b*t
            // + c = 0. For r = 1, o = (-3,0,0) and d = (1,0,0), b is -3, c is 8 and disc is 1, so
            // the nearer root is 3 - 1 = 2.
            const float b = o.dot(d), c = o.dot(o) - r * r;
            const float disc = b * b - c;
            // A value of c at or below zero means the start is inside or on the sphere, which
            // counts as a miss. A negative disc means the line passes beside it.
            if (c <= 0.0f || disc < 0.0f) return false;
            const float at = -b - std::sqrt(disc);
            // A negative root puts the sphere behind the start.
            if (at < 0.0f || at > length) return false;
            distance = at;
            normal = FromBt(t.getBasis() * ((o + d * at) / r));
            return true;
        }
        if (shape->getShapeType() != BOX_SHAPE_PROXYTYPE) return false;
        const btVector3 half = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
        // Strictly inside: every slab is entered behind the start, so the walk below would miss too.
        if (std::fabs(o[0]) < half[0] && std::fabs(o[1]) < half[1] && std::fabs(o[2]) < half[2]) return false;
        // The ray is clipped against the three slabs in turn: enter is the latest entry so far,
        // leave the earliest exit, and axis the slab that set enter. For half extents of 1, o =
        // (-3,0,0) and d = (1,0,0), the x slab gives 2 and 4, so the hit is at 2 on the x axis.
        float enter = -Physics::Infinity, leave = Physics::Infinity;
        int axis = -1;
        for (int i = 0; i < 3; ++i) {
            // A ray parallel to the slab never crosses its faces, and dividing by this component
            // would blow up. It either stays outside the slab for its whole length and misses, or
            // the slab sets no limit.
            if (std::fabs(d[i]) < 1e-12f) {
                if (std::fabs(o[i]) > half[i]) return false;
                continue;
            }
            float t1 = (-half[i] - o[i]) / d[i], t2 = (half[i] - o[i]) / d[i];
            // For a negative direction component the far face comes first in the formula, so the
            // two are put in order of travel.
            if (t1 > t2) std::swap(t1, t2);
            // The comparison is strict, so a ray that enters exactly through an edge or corner
            // takes its normal from the lowest of the tied axes.
            if (t1 > enter) {
                enter = t1;
                axis = i;
            }
            leave = std::min(leave, t2);
            if (enter > leave) return false;
        }
        // A negative enter means the box is behind the start, or that the start is on the surface
        // of a face the ray leaves through. A start exactly on the face being entered gives enter
        // = 0 and is a hit at distance 0.
        if (axis < 0 || enter < 0.0f || enter > length) return false;
        btVector3 n(0, 0, 0);
        // The face that was entered looks against the ray, so the normal's sign is opposite to
        // that of the direction component.
        n[axis] = d[axis] > 0.0f ? -1.0f : 1.0f;
        distance = enter;
        normal = FromBt(t.getBasis() * n);
        return true;
    }

private:
    // Must stay declared before d: members are initialised in declaration order, and d is computed
    // from t.
    btTransform t;
    /// the direction in the shape's frame
    btVector3 d;
    const btCollisionShape* shape;
};

/// Every hit, one per collider (the nearest on that collider), for the queries that return them all.
struct AllHits {
    // Refers to the caller's list without clearing it. RayAgainst and MeshRayCollector are
    // templates that rely on this Add signature, so both sinks must keep it the same.
    std::vector<Hit>& hits;
    void Add(const ColliderSlot* s, Vector3 point, Vector3 normal, float distance) {
        Record(hits, s, point, normal, distance);
    }
};

/// Only the nearest hit, ties to the lower collider id: what sorting every hit would put first.
struct NearestHit {
    // While this is false, best holds no real hit and must not be compared with or read.
    bool any = false;
    Hit best{};
    void Add(const ColliderSlot* s, Vector3 point, Vector3 normal, float distance) {
        if (any &&
            !(distance < best.hit.distance || (distance == best.hit.distance && s->id < best.colliderId)))
            return;
        Rigidbody* rb = s->body ? s->body->rb : (s->follows ? s->follows->rb : nullptr);
        best = {{point, normal, distance, s->collider, rb}, s->id};
        any = true;
    }
};

/// Hits on one triangle mesh, from its front side only.
template <class Sink> struct MeshRayCollector : btCollisionWorld::RayResultCallback {
    MeshRayCollector(const ColliderSlot& s, Vector3 from, Vector3 dir, float length, Sink& out)
        : slot(s), from(from), dir(dir), length(length), sink(out) {
        // Makes Bullet skip triangles that the ray meets from behind, so a ray starting below a
        // one-sided floor passes up through it.
        m_flags = btTriangleRaycastCallback::kF_FilterBackfaces;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        const btVector3 n = normalInWorldSpace
                                ? r.m_hitNormalLocal
                                : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // Bullet reports the hit as a fraction of the segment: 0.25 on a 40 m ray is 10 m.
        const float distance = r.m_hitFraction * length;
        sink.Add(&slot, from + dir * distance, FromBt(n.normalized()), distance);
        // Lowering the closest fraction and returning it shortens the ray for the rest of this
        // test, so only nearer triangles can still report. The last hit passed on is therefore the
        // nearest one of this test.
        m_closestHitFraction = r.m_hitFraction;
        return r.m_hitFraction;
    }
    const ColliderSlot& slot;
    Vector3 from, dir;
    float length;
    Sink& sink;
};

/// Every collision object whose box the ray crosses.
template <class Fn> struct RayCandidates : btBroadphaseRayCallback {
    /// dir is the unit direction, length how far the ray goes.
    RayCandidates(const btVector3& dir, float length, Fn& fn) : fn(fn) {
        for (int i = 0; i < 3; ++i) {
            // A large finite value stands for the inverse of zero. A true infinity could turn into
            // NaN when multiplied by a zero offset in the box test.
            m_rayDirectionInverse[i] = dir[i] == 0.0f ? BT_LARGE_FLOAT : 1.0f / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0.0f;
        }
        // The direction has unit length, so the walk's parameter is in metres and the limit is
        // simply the length.
        m_lambda_max = length;
    }
    bool process(const btBroadphaseProxy* proxy) override {
        fn(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return true;
    }
    Fn& fn;
};

/// Every collision object whose box overlaps a box.
struct BoxCandidates : btBroadphaseAabbCallback {
    explicit BoxCandidates(std::vector<const btCollisionObject*>& out) : out(out) {}
    bool process(const btBroadphaseProxy* proxy) override {
        out.push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return true;
    }
    std::vector<const btCollisionObject*>& out;
};

} // namespace

/// Pieces of a triangle mesh on a coarse grid over x and z (in the mesh's local space), each with its
/// own tree and box. The triangles are the shape's own floats, so a hit on a piece is the same hit.
struct PhysicsInternal::MeshRayChunks {
    // Bullet holds pointers from shape to array and from array to the two vectors. Members are
    // destroyed in reverse order of declaration, so the shape goes before the data it refers to;
    // keep this order.
    struct Piece {
        std::vector<float> vertices;
        std::vector<int> indices;
        std::unique_ptr<btTriangleIndexVertexArray> array;
        std::unique_ptr<btBvhTriangleMeshShape> shape;
        btVector3 low, high;
    };
    // Pieces sit behind pointers so that their addresses survive growth of this vector; the
    // constructor holds raw Piece pointers while it is still adding more.
    std::vector<std::unique_ptr<Piece>> pieces;
    /// size of a grid cell (m)
    static constexpr float Cell = 16.0f;
    /// For each cell of the grid (x major), the pieces whose boxes reach into it.
    std::vector<std::vector<int>> grid;
    // The lowest cell in use and the number of cells along each axis. They stay 0 for a mesh
    // without pieces, which makes Near return nothing.
    int cellX0 = 0, cellZ0 = 0, cellsX = 0, cellsZ = 0;

    // Rounds down rather than towards zero: -3 m belongs to cell -1, while a plain cast would put
    // it in cell 0 together with +3 m.
    static int CellOf(float v) { return static_cast<int>(std::floor(v / Cell)); }

    /// The pieces a segment (local space) may touch, into out; all of them for a long one.
    void Near(const btVector3& a, const btVector3& b, std::vector<int>& out) const {
        out.clear();
        // Cell numbers are made relative to the grid's first cell and clamped to the grid. With
        // cellX0 = -1, a segment from x = 5 to x = 20 covers cells 0 to 1, so columns 1 to 2. A
        // segment wholly outside ends with its first index above its last and finds nothing.
        const int x0 = std::max(CellOf(std::min(a.x(), b.x())) - cellX0, 0);
        const int x1 = std::min(CellOf(std::max(a.x(), b.x())) - cellX0, cellsX - 1);
        const int z0 = std::max(CellOf(std::min(a.z(), b.z())) - cellZ0, 0);
        const int z1 = std::min(CellOf(std::max(a.z(), b.z())) - cellZ0, cellsZ - 1);
        if (x1 < x0 || z1 < z0) return;
        // Past 16 cells, for example 5 by 4, visiting cells and removing duplicates costs more
        // than it saves, so every piece is returned and the caller's box test sorts them out.
        if ((x1 - x0 + 1) * (z1 - z0 + 1) > 16) {
            for (int i = 0; i < static_cast<int>(pieces.size()); ++i)
                out.push_back(i);
            return;
        }
        // A piece reaching into several cells is listed in each of them, so the search in out
        // keeps it from being tested twice.
        for (int x = x0; x <= x1; ++x)
            for (int z = z0; z <= z1; ++z)
                for (int i : grid[static_cast<size_t>(x * cellsZ + z)])
                    if (std::find(out.begin(), out.end(), i) == out.end()) out.push_back(i);
    }

    // Each triangle is copied into exactly one piece, chosen by the cell its centroid falls in. A
    // triangle that sticks out of that cell widens the piece's box, and the grid built at the end
    // lists the piece in every cell that box reaches, so it is still found there.
    explicit MeshRayChunks(const btBvhTriangleMeshShape& mesh) {
        const btStridingMeshInterface* source = mesh.getMeshInterface();
        std::map<std::pair<int, int>, Piece*> cells;
        for (int part = 0; part < source->getNumSubParts(); ++part) {
            const unsigned char *vbase, *ibase;
            int numVerts, vstride, istride, numFaces;
            PHY_ScalarType vtype, itype;
            source->getLockedReadOnlyVertexIndexBase(&vbase, numVerts, vtype, vstride, &ibase, istride,
                                                     numFaces, itype, part);
            // Only float vertices with int indices are read, the layout OwnedMeshShape writes. A
            // part in another layout adds no triangles, but its lock must still be released.
            if (vtype != PHY_FLOAT || itype != PHY_INTEGER) {
                source->unLockReadOnlyVertexBase(part);
                continue;
            }
            for (int f = 0; f < numFaces; ++f) {
                const int* tri = reinterpret_cast<const int*>(ibase + f * istride);
                btVector3 v[3];
                for (int k = 0; k < 3; ++k) {
                    // The stored floats are used as they are, without a scaling from the mesh
                    // interface, because the world scale was already multiplied in when the shape
                    // was created.
                    const float* p = reinterpret_cast<const float*>(vbase + tri[k] * vstride);
                    v[k] = btVector3(p[0], p[1], p[2]);
                }
                const btVector3 mid = (v[0] + v[1] + v[2]) / 3.0f;
                const std::pair<int, int> key{static_cast<int>(std::floor(mid.x() / Cell)),
                                              static_cast<int>(std::floor(mid.z() / Cell))};
                // A new key yields a null pointer, and the reference lets the assignment below
                // fill the map's entry directly.
                Piece*& piece = cells[key];
                if (!piece) {
                    pieces.push_back(std::make_unique<Piece>());
                    piece = pieces.back().get();
                }
                for (int k = 0; k < 3; ++k) {
                    // Vertices are not shared between triangles: the index is the vertex count
                    // before the push, so the piece's third triangle gets indices 6, 7 and 8.
                    piece->indices.push_back(static_cast<int>(piece->vertices.size() / 3));
                    piece->vertices.insert(piece->vertices.end(), {v[k].x(), v[k].y(), v[k].z()});
                }
            }
            source->unLockReadOnlyVertexBase(part);
        }
        // A separate pass, because Bullet stores the data() pointers: any push_back after this
        // point could reallocate a vector and leave them dangling.
        for (auto& piece : pieces) {
            btIndexedMesh m;
            m.m_numTriangles = static_cast<int>(piece->indices.size() / 3);
            m.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(piece->indices.data());
            m.m_triangleIndexStride = 3 * sizeof(int);
            m.m_numVertices = static_cast<int>(piece->vertices.size() / 3);
            m.m_vertexBase = reinterpret_cast<const unsigned char*>(piece->vertices.data());
            m.m_vertexStride = 3 * sizeof(float);
            m.m_indexType = PHY_INTEGER;
            m.m_vertexType = PHY_FLOAT;
            piece->array = std::make_unique<btTriangleIndexVertexArray>();
            piece->array->addIndexedMesh(m, PHY_INTEGER);
            piece->shape = std::make_unique<btBvhTriangleMeshShape>(piece->array.get(), true);
            // With the identity transform the box is in the mesh's local space, the same space
            // Near and SegmentTouchesBox work in.
            piece->shape->getAabb(btTransform::getIdentity(), piece->low, piece->high);
        }
        // The grid bounds below start from the first piece, so there must be one.
        if (pieces.empty()) return;
        int x1 = cellX0 = CellOf(pieces[0]->low.x()), z1 = cellZ0 = CellOf(pieces[0]->low.z());
        for (const auto& piece : pieces) {
            cellX0 = std::min(cellX0, CellOf(piece->low.x()));
            cellZ0 = std::min(cellZ0, CellOf(piece->low.z()));
            x1 = std::max(x1, CellOf(piece->high.x()));
            z1 = std::max(z1, CellOf(piece->high.z()));
        }
        // Both end cells are included: from cell -1 to cell 2 there are 4.
        cellsX = x1 - cellX0 + 1;
        cellsZ = z1 - cellZ0 + 1;
        grid.assign(static_cast<size_t>(cellsX * cellsZ), {});
        for (int i = 0; i < static_cast<int>(pieces.size()); ++i)
            for (int x = CellOf(pieces[i]->low.x()); x <= CellOf(pieces[i]->high.x()); ++x)
                for (int z = CellOf(pieces[i]->low.z()); z <= CellOf(pieces[i]->high.z()); ++z)
                    grid[static_cast<size_t>((x - cellX0) * cellsZ + (z - cellZ0))].push_back(i);
    }
};

namespace {
/// Whether the segment from a to b (local space) touches the box, grown by a millimetre.
bool SegmentTouchesBox(const btVector3& a, const btVector3& b, btVector3 low, btVector3 high) {
    // The growth keeps rounding in the local transform from rejecting a segment that just grazes
    // the box, where the triangles of a flat piece may lie.
    const btVector3 grow(0.001f, 0.001f, 0.001f);
    low -= grow;
    high += grow;
    float enter = 0.0f, leave = 1.0f;
    const btVector3 d = b - a;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(d[i]) < 1e-12f) {
            if (a[i] < low[i] || a[i] > high[i]) return false;
            continue;
        }
        float t1 = (low[i] - a[i]) / d[i], t2 = (high[i] - a[i]) / d[i];
        if (t1 > t2) std::swap(t1, t2);
        enter = std::max(enter, t1);
        leave = std::min(leave, t2);
        if (enter > leave) return false;
    }
    return true;
}

/// Whether any piece of a mesh comes near the box around several rays: when none does, none of the rays
/// can reach a piece's own test. The box is grown well beyond that test's millimetre.
bool PiecesNearRays(const MeshRayChunks& chunks, const btTransform& place, std::span<const Vector3> origins,
                    Vector3 dir, float length, std::vector<int>& scratch) {
    // Starts inverted, so the first point sets both corners.
    btVector3 low(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), high = -low;
    for (const Vector3 from : origins)
        for (const btVector3 p : {ToBt(from), ToBt(from + dir * length)}) {
            const btVector3 local = place.invXform(p);
            low.setMin(local);
            high.setMax(local);
        }
    const btVector3 grow(0.01f, 0.01f, 0.01f);
    low -= grow;
    high += grow;
    // Near looks only at the smallest and largest x and z of its two points, so the corners of a
    // box serve as well as the ends of a segment.
    chunks.Near(low, high, scratch);
    for (int i : scratch) {
        const auto& piece = chunks.pieces[static_cast<size_t>(i)];
        if (low.x() <= piece->high.x() && high.x() >= piece->low.x() && low.y() <= piece->high.y() &&
            high.y() >= piece->low.y() && low.z() <= piece->high.z() && high.z() >= piece->low.z())
            return true;
    }
    return false;
}

/// Rays of one direction and length against one collision object (its colliders that pass the filter);
/// each ray's hits go to its own sink, in the order a lone ray would find them.
template <class Sink>
void RayAgainst(const btCollisionObject* o, std::span<const Vector3> origins, Vector3 dir, float length,
                const Filter& filter, std::span<Sink> sinks) {
    // Objects the world excludes from queries are dropped before any of their colliders is looked
    // at.
    if (!World::Participates(o)) return;
    auto convex = [&](const ColliderSlot* s) {
        if (!ColliderPasses(s, filter)) return;
        // Built once per collider and shared by all the origins, which is what makes a group of
        // parallel rays cheaper than separate ones.
        const ConvexRays rays(*s, dir);
        for (size_t i = 0; i < origins.size(); ++i) {
            float distance;
            Vector3 normal;
            if (rays.Hit(origins[i], length, distance, normal))
                sinks[i].Add(s, origins[i] + dir * distance, normal, distance);
        }
    };
    // Colliders of a body are tested one by one instead of through the compound, so each has its
    // own filter check and the hit names the right collider.
    if (o->getUserIndex() == BodyObject) {
        for (const ColliderSlot* s : World::SlotOfBody(o)->inCompound)
            convex(s);
        return;
    }
    // For objects that are not bodies the user pointer holds the collider's slot itself.
    const auto* s = static_cast<const ColliderSlot*>(o->getUserPointer());
    if (s->convex) {
        convex(s);
        return;
    }
    if (!ColliderPasses(s, filter)) return;
    const btCollisionShape* shape = o->getCollisionShape();
    const bool chunked = shape->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE;
    auto* slot = const_cast<ColliderSlot*>(s);
    // The pieces are built by the first ray that gets this far, and again when the object's shape
    // pointer is no longer the one they were made from. The slot is const to queries, so the cache
    // is written through a cast; that first ray pays for the build.
    if (chunked && (slot->chunksOf != shape || !slot->rayChunks)) {
        slot->rayChunks = std::make_shared<MeshRayChunks>(*static_cast<const btBvhTriangleMeshShape*>(shape));
        slot->chunksOf = shape;
    }
    const btTransform& place = o->getWorldTransform();
    static std::vector<int> near;
    // Worth doing only for a group: one box test can reject the mesh for all the rays at once. A
    // lone ray goes straight to the piece tests.
    if (chunked && origins.size() > 1 && !PiecesNearRays(*slot->rayChunks, place, origins, dir, length, near))
        return;
    for (size_t r = 0; r < origins.size(); ++r) {
        const Vector3 from = origins[r];
        const btVector3 a = ToBt(from), b = ToBt(from + dir * length);
        const btTransform ta(btQuaternion::getIdentity(), a), tb(btQuaternion::getIdentity(), b);
        // Other concave shapes have no pieces and go to Bullet whole.
        if (!chunked) {
            MeshRayCollector<Sink> cb(*s, from, dir, length, sinks[r]);
            btCollisionWorld::rayTestSingle(ta, tb, const_cast<btCollisionObject*>(o),
                                            const_cast<btCollisionShape*>(shape), place, cb);
            continue;
        }
        // Pieces are selected in the mesh's local space, while rayTestSingle takes the world-space
        // ends and applies the placement itself.
        const btVector3 la = place.invXform(a), lb = place.invXform(b);
        slot->rayChunks->Near(la, lb, near);
        for (int i : near) {
            const auto& piece = slot->rayChunks->pieces[static_cast<size_t>(i)];
            if (!SegmentTouchesBox(la, lb, piece->low, piece->high)) continue;
            // Each piece gets a fresh collector, whose ray starts at full length again. A hit from
            // a later piece may thus be farther than an earlier one, and the sink has to settle
            // which counts.
            MeshRayCollector<Sink> cb(*s, from, dir, length, sinks[r]);
            // The piece's shape stands in for the object's own, but the object is passed along
            // with its transform, so positions and normals come out as for the whole mesh.
            btCollisionWorld::rayTestSingle(ta, tb, const_cast<btCollisionObject*>(o), piece->shape.get(),
                                            place, cb);
        }
    }
}

/// Rays up to this long (m) take their candidates from the box around them.
constexpr float ShortRay = 10.0f;

// Feeds the sink in whatever order the broadphase yields objects; a caller that needs an order
// must sort afterwards. dir must be a unit vector, since lengths and distances are measured along
// it.
template <class Sink>
void RayQuery(World& w, Vector3 from, Vector3 dir, float length, const Filter& filter, Sink& sink) {
    const btVector3 a = ToBt(from), b = ToBt(from + dir * length);
    auto visit = [&](const btCollisionObject* o) {
        RayAgainst(o, std::span<const Vector3>(&from, 1), dir, length, filter, std::span<Sink>(&sink, 1));
    };
    if (length > ShortRay) {
        RayCandidates<decltype(visit)> candidates(ToBt(dir), length, visit);
        w.Dynamics().getBroadphase()->rayTest(a, b, candidates);
        return;
    }
    // The box test walks the tree faster than the ray walk, and its set holds every object the ray's would:
    // each is tested exactly, and hits do not depend on the order they are found in.
    static std::vector<const btCollisionObject*> candidates;
    // The list is static to keep its capacity between rays, so nothing reached from visit may
    // start another ray query with the same sink type.
    candidates.clear();
    // A ray along an axis spans a box without thickness; the centimetre on each side keeps
    // rounding from losing an object it only touches.
    const btVector3 margin(0.01f, 0.01f, 0.01f);
    btVector3 low = a, high = a;
    low.setMin(b);
    high.setMax(b);
    BoxCandidates collect(candidates);
    w.Dynamics().getBroadphase()->aabbTest(low - margin, high + margin, collect);
    for (const btCollisionObject* o : candidates)
        visit(o);
}

// Receives Bullet's sphere sweep hits, filters them by collider and records them. Returning the
// current closest fraction unchanged turns a hit down without shortening the sweep; returning the
// hit's fraction cuts the sweep there.
struct SweepCollector : btCollisionWorld::ConvexResultCallback {
    SweepCollector(World& w, Vector3 from, Vector3 dir, float length, float radius, Filter f, bool all,
                   std::vector<Hit>& out)
        : world(w), from(from), dir(dir), length(length), radius(radius), filter(f), all(all), hits(out) {}
    // Replaces Bullet's own group and mask test. Layers and triggers are checked later, hit by
    // hit, because one body can hold several colliders that differ in both.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return World::Participates(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        // For a compound, Bullet passes the child index in the triangle index field; -1 stands for
        // no part information.
        const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        const ColliderSlot* s = world.ColliderOf(r.m_hitCollisionObject, child);
        if (!ColliderPasses(s, filter)) return m_closestHitFraction;
        // What the sphere already overlaps at its start is not a hit.
        if (s->convex ? ConvexDistance(*s, from) <= radius : r.m_hitFraction <= 0.0f)
            return m_closestHitFraction;
        btVector3 n = normalInWorldSpace
                          ? r.m_hitNormalLocal
                          : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // Despite its name, the point from a convex sweep is in world space, so it needs no
        // transform. The distance is how far the sphere's centre has travelled, not the distance
        // to the contact point.
        Record(hits, s, FromBt(r.m_hitPointLocal), FromBt(n.normalized()), r.m_hitFraction * length);
        // When all hits are wanted the sweep must keep its full length, or colliders behind the
        // first one would never be reported.
        if (all) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        return r.m_hitFraction;
    }
    World& world;
    Vector3 from, dir;
    float length, radius;
    Filter filter;
    bool all;
    std::vector<Hit>& hits;
};

/// Runs a ray (radius 0) or a sphere sweep; leaves the hits, sorted, in Scratch().
bool Query(Vector3 origin, float radius, Vector3 direction, float maxDistance, uint32_t mask,
           QueryTriggerInteraction q, bool all) {
    std::vector<Hit>& hits = Scratch();
    // Cleared before the argument checks, so a rejected query leaves an empty list and CopyHits
    // then reports 0 instead of earlier results.
    hits.clear();
    World* w = World::Get();
    const Vector3 dir = direction.Normalized();
    // The negated comparisons reject NaN as well as negative values. An infinite maxDistance
    // passes and is cut to LongestQuery just below. The zero test catches a direction that could
    // not be normalised.
    if (!w || dir.SqrMagnitude() == 0.0f || !origin.IsFinite() || !(maxDistance >= 0.0f) || !(radius >= 0.0f))
        return false;
    const float length = std::min(maxDistance, LongestQuery);
    const Filter filter{mask, HitTriggers(q)};
    const Vector3 to = origin + dir * length;
    // The usual case: only one hit is kept while searching, so there is no list to merge or sort.
    if (radius == 0.0f && !all) {
        NearestHit nearest;
        RayQuery(*w, origin, dir, length, filter, nearest);
        if (nearest.any) hits.push_back(nearest.best);
        return nearest.any;
    }
    if (radius == 0.0f) {
        AllHits sink{hits};
        RayQuery(*w, origin, dir, length, filter, sink);
    } else {
        const btSphereShape sphere(radius);
        SweepCollector cb(*w, origin, dir, length, radius, filter, all, hits);
        const btTransform a(btQuaternion::getIdentity(), ToBt(origin));
        const btTransform b(btQuaternion::getIdentity(), ToBt(to));
        // Even when only the nearest hit is wanted, farther ones found earlier may already be
        // recorded, so the sort below is needed to bring the nearest to the front.
        w->Dynamics().convexSweepTest(&sphere, a, b, cb);
    }
    SortHits(hits);
    return !hits.empty();
}

// The hits are sorted, so a short results span receives the nearest ones. The return value is the
// number written, not found: 5 hits with room for 3 return 3.
int CopyHits(std::span<RaycastHit> results) {
    const std::vector<Hit>& hits = Scratch();
    const size_t n = std::min(results.size(), hits.size());
    for (size_t i = 0; i < n; ++i)
        results[i] = hits[i].hit;
    return static_cast<int>(n);
}
} // namespace

bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance,
                      uint32_t layerMask, QueryTriggerInteraction triggers) {
    if (!Query(origin, 0.0f, direction, maxDistance, layerMask, triggers, false)) return false;
    // Reached only after a hit, so front() exists; on a miss the caller's hit is left as it was.
    hit = Scratch().front().hit;
    return true;
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, float maxDistance, uint32_t layerMask,
                      QueryTriggerInteraction triggers) {
    return Query(origin, 0.0f, direction, maxDistance, layerMask, triggers, false);
}

void Physics::RaycastGroup(std::span<const Vector3> origins, Vector3 direction, float maxDistance,
                           std::span<RaycastHit> hits, std::span<bool> found, uint32_t layerMask,
                           QueryTriggerInteraction triggers) {
    assert(hits.size() >= origins.size() && found.size() >= origins.size());
    // Done before any early return, so a rejected call reports a miss for each ray. The hits are
    // left untouched in that case.
    for (size_t i = 0; i < origins.size(); ++i)
        found[i] = false;
    World* w = World::Get();
    const Vector3 dir = direction.Normalized();
    if (!w || dir.SqrMagnitude() == 0.0f || !(maxDistance >= 0.0f) || origins.empty()) return;
    const float length = std::min(maxDistance, LongestQuery);
    const Filter filter{layerMask, HitTriggers(triggers)};
    btVector3 low(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), high = -low;
    for (Vector3 o : origins) {
        // One origin that is not finite makes the whole group miss, as the box shared by the rays
        // could not be formed.
        if (!o.IsFinite()) return;
        for (const btVector3 p : {ToBt(o), ToBt(o + dir * length)}) {
            low.setMin(p);
            high.setMax(p);
        }
    }
    // Every object a single ray's broadphase walk would meet overlaps the box around all the rays.
    static std::vector<const btCollisionObject*> candidates;
    candidates.clear();
    BoxCandidates collect(candidates);
    w->Dynamics().getBroadphase()->aabbTest(low, high, collect);
    // Object by object, all the rays at once: each ray still meets the objects in the same order.
    static std::vector<NearestHit> nearest;
    // Overwrites what the previous group left behind while reusing the memory.
    nearest.assign(origins.size(), NearestHit{});
    for (const btCollisionObject* o : candidates)
        RayAgainst(o, origins, dir, length, filter, std::span<NearestHit>(nearest));
    for (size_t i = 0; i < origins.size(); ++i) {
        found[i] = nearest[i].any;
        // After a completed search a missed ray gets a default RaycastHit, so nothing from an
        // earlier frame lingers in the caller's array.
        hits[i] = nearest[i].any ? nearest[i].best.hit : RaycastHit{};
    }
}

int Physics::RaycastAll(Vector3 origin, Vector3 direction, std::span<RaycastHit> results, float maxDistance,
                        uint32_t layerMask, QueryTriggerInteraction triggers) {
    // The bool can be ignored: on failure the scratch list is empty and the count comes out as 0.
    Query(origin, 0.0f, direction, maxDistance, layerMask, triggers, true);
    return CopyHits(results);
}

bool Physics::SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit, float maxDistance,
                         uint32_t layerMask, QueryTriggerInteraction triggers) {
    // A radius of exactly 0 takes the ray path in Query, with its one-sided mesh test, instead of
    // a sweep.
    if (!Query(origin, radius, direction, maxDistance, layerMask, triggers, false)) return false;
    hit = Scratch().front().hit;
    return true;
}

int Physics::SphereCastAll(Vector3 origin, float radius, Vector3 direction, std::span<RaycastHit> results,
                           float maxDistance, uint32_t layerMask, QueryTriggerInteraction triggers) {
    Query(origin, radius, direction, maxDistance, layerMask, triggers, true);
    return CopyHits(results);
}
