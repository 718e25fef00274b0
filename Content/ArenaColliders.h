#pragma once
#include "Engine/Core/Quaternion.h"
#include "Engine/Core/Vector3.h"
#include "Engine/Physics/PhysicMaterial.h"

#include <cstdint>
#include <string>
#include <vector>

class GameObject;
class Scene;

/// The arena's static collision geometry, made from ArenaBounds: the flat floor, walls and ceiling as
/// thick box slabs (nothing fast passes through, and boxes rest on them without creeping), the curved
/// parts as one triangle mesh (the four rounded vertical corners, and the floor-to-wall and
/// wall-to-ceiling transitions a car drives up), and the two goal boxes with their posts and crossbar.
/// The same pieces serve the visible arena through Triangles().
class ArenaColliders {
public:
    /// radius of the curved floor-to-wall and wall-to-ceiling transitions (m)
    static constexpr float TransitionRadius = 3.0f;
    /// thickness of the slabs behind every surface (m)
    static constexpr float SlabThickness = 10.0f;
    /// square section of the goal posts and the crossbar (m)
    static constexpr float PostSize = 0.4f;

    struct Box {
        std::string name;
        /// world centre (m)
        Vector3 center;
        /// full size along the box's own axes (m)
        Vector3 size;
        Quaternion rotation;
    };
    struct Mesh {
        std::string name;
        /// world positions (m)
        std::vector<Vector3> vertices;
        /// three per triangle; each faces into the arena (normal Cross(b - a, c - a))
        std::vector<uint32_t> indices;
    };
    struct Data {
        std::vector<Box> boxes;
        std::vector<Mesh> meshes;
    };

    /// The pieces, computed from ArenaBounds and the constants above.
    static Data Build();
    /// The surface material of every piece: friction 0.03 combined by minimum (a ball keeps over 90 % of
    /// its speed for a second along the floor), no bounce of its own (the ball's bounce wins by its
    /// maximum mode).
    static PhysicMaterial Material();
    /// Creates the static colliders in the scene under one root object "ArenaColliders" and returns it.
    static GameObject* Create(Scene& scene);
    /// Every piece as triangles for drawing: the meshes as they are, and each box's six faces facing out.
    static void Triangles(const Data& data, std::vector<Vector3>& vertices, std::vector<uint32_t>& indices);
};
