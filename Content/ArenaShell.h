#pragma once

#include "Engine/Core/Vector3.h"
#include "Engine/Render/Color.h"

class Transform;

/// The arena's walls and ceiling as they are drawn, on the same surfaces as the collision arena: the
/// floor-to-wall curve, the wall, the wall-to-ceiling curve and the ceiling, swept along the side walls,
/// the rounded corners and the end walls (over the goal mouths only the wall and the upper curve). The
/// walls are cut into panels whose shade alternates, so the curves read under the light; a glass band
/// along the middle of every wall shows the stands behind it; team-coloured trims run along the top of
/// the lower curve, a light rail along the foot of the upper one, and the ceiling carries light panels.
/// Every surface draws its inner side only, so a camera outside sees through the near ones.
class ArenaShell {
public:
    /// The floor's colour at a point of the field: the team half's shade, in bands across the field
    /// that alternate light and dark; the walls' curves start in it.
    static Color FloorColor(Vector3 at);
    /// Depth of one floor band (m).
    static float BandDepth();
    /// Height of the glass band's top edge above the floor (m).
    static float GlassTop();
    /// "Walls", "Trims", "Ribs", "Ceiling", "CeilingLights" and the "Glass_..." pieces under parent.
    static void Build(Transform& parent);
};
