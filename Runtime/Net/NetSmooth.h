#pragma once
#include "Engine/Core/Component.h"
#include "Engine/Core/Handle.h"
#include "Engine/Core/Quaternion.h"
#include "Engine/Core/Vector3.h"

#include <vector>

class GameObject;
class MeshRenderer;
class Rigidbody;
class Transform;

/// Hides the jump of a body corrected by a rollback: the drawn children carry an offset that starts at
/// the correction and fades away, while the rigid body and its colliders always keep the true pose.
/// The offset is put on just before the scene is drawn and taken off at the start of the next frame,
/// before anything else runs, so no game code ever sees a displaced part.
class NetSmooth : public Component {
public:
    /// corrections longer than this (m) show at once
    static constexpr float SnapDistance = 4.0f;
    /// the drawn copy of a body that renders its own mesh
    static constexpr const char* SelfCopyName = "NET_LOOK_SELF";

    /// The body's smoothing, added when missing, with the fade time (s); collects its parts.
    static NetSmooth* On(Component& body, float fadeSeconds);

    /// Looks up the body and the children that draw, and drops any offset.
    void Collect();
    /// Remembers the body's pose before a correction.
    void Before();
    /// Turns the body's move since Before into drawn offset, so the drawn pose does not jump; a move
    /// over SnapDistance snaps instead.
    void After();
    /// No offset: the parts are drawn where the body is.
    void Snap();

    /// length of the last correction (m)
    float LastError() const { return lastError; }
    /// fade time (s)
    float Fade() const { return fade; }
    /// drawn position offset (m, world)
    Vector3 OffsetPosition() const { return offPos; }
    Quaternion OffsetRotation() const { return offRot; }
    /// the parts are displaced right now
    bool Displaced() const { return on; }
    int PartCount() const { return static_cast<int>(parts.size()); }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // Internal part, public for tests: the two frame hooks.
    /// Fades the offset by one frame of dt (s, unscaled) and displaces the parts by what is left.
    void Draw(float dt);
    /// Puts every part back where it was before Draw.
    void Restore();

private:
    void FindParts();
    /// A look was exchanged since the parts were found: a part is gone, or the children differ.
    bool PartsStale() const;
    void MakeSelfCopy();

    /// fade time (s)
    float fade = 0.1f;
    /// m
    float lastError = 0.0f;
    Handle<Rigidbody> rb;
    std::vector<Handle<Transform>> parts;
    /// the direct children when the parts were found, to notice a look exchange
    std::vector<Handle<Transform>> children;
    /// parts' local poses saved by Draw
    std::vector<Vector3> keepPos;
    std::vector<Quaternion> keepRot;
    bool on = false;
    /// m, world
    Vector3 offPos;
    Quaternion offRot;
    /// body pose at Before (m, world)
    Vector3 beforePos;
    Quaternion beforeRot;
    Handle<MeshRenderer> selfRenderer;
    Handle<GameObject> selfCopy;
    int restoreHook = 0;
    int drawHook = 0;
};
