/*
 * Turns each correction of a rigid body into a world-space offset that decays exponentially over
 * the following frames. Before and After bracket the correction and add its move to the offset. In
 * each frame the render hook runs Draw, which shrinks the offset, saves the local poses of the
 * parts and displaces them; the input hook runs Restore, which writes those poses back. The flag
 * on links the two: Draw sets it after saving, and Restore does nothing without it. The parts and
 * their saved poses share one index, so FindParts sizes them together.
 */
#include "Runtime/Net/NetSmooth.h"

#include "Engine/Core/FrameLoop.h"
#include "Engine/Core/GameObject.h"
#include "Engine/Physics/Collider.h"
#include "Engine/Physics/Rigidbody.h"
#include "Engine/Render/Renderer.h"

#include <algorithm>
#include <cmath>

namespace {
/// First thing in a frame: nothing may see a displaced part.
constexpr int RestoreOrder = -1000;
/// After the cameras and every late update, before the scene renderer (order 0).
constexpr int DrawOrder = -500;

bool Alive(const Transform* t) {
    return t && !t->gameObject().IsDestroying();
}

/// A child the offset may move: something in it draws and nothing in it collides.
bool Drawn(const GameObject& child) {
    std::vector<Renderer*> renderers;
    child.GetComponentsInChildren(renderers, true);
    if (renderers.empty()) return false;
    std::vector<Collider*> colliders;
    child.GetComponentsInChildren(colliders, true);
    return colliders.empty();
}
} // namespace

NetSmooth* NetSmooth::On(Component& body, float fadeSeconds) {
    GameObject& go = body.gameObject();
    NetSmooth* s = go.GetComponent<NetSmooth>();
    if (!s) s = go.AddComponent<NetSmooth>();
    s->fade = fadeSeconds;
    s->Collect();
    return s;
}

void NetSmooth::Collect() {
    // Must come first: FindParts overwrites the saved poses, and a part still displaced then would
    // keep its offset for good.
    Restore();
    rb = gameObject().GetComponent<Rigidbody>();
    // Runs before FindParts, so the copy is already a child and gets picked up as a part.
    if (!selfCopy) MakeSelfCopy();
    FindParts();
    Snap();
}

// The body's own transform has to keep the true pose, so its mesh is drawn by a child that can be
// moved instead. With no enabled renderer or no mesh nothing is made, and the next Collect tries
// again.
void NetSmooth::MakeSelfCopy() {
    auto* own = gameObject().GetComponent<MeshRenderer>();
    if (!own || !own->Enabled() || !own->mesh) return;
    GameObject* copy = GameObject::Create(SelfCopyName, gameObject().GetScene());
    copy->transform().SetParent(&transform(), false);
    auto* r = copy->AddComponent<MeshRenderer>(own->mesh, own->material);
    r->castShadows = own->castShadows;
    r->receiveShadows = own->receiveShadows;
    if (own->HasPropertyBlock()) r->SetPropertyBlock(own->PropertyBlock());
    own->SetEnabled(false);
    selfRenderer = own;
    selfCopy = copy;
}

void NetSmooth::FindParts() {
    parts.clear();
    children.clear();
    for (Transform* child : transform().Children()) {
        if (!Alive(child)) continue;
        children.emplace_back(child);
        if (Drawn(child->gameObject())) parts.emplace_back(child);
    }
    keepPos.assign(parts.size(), Vector3{});
    keepRot.assign(parts.size(), Quaternion::Identity());
}

// Compares the living children in order with the recorded ones, so a reorder counts as stale too.
// Recorded A, B and now A, C differ at index 1; with only A left, the count 1 differs from 2.
bool NetSmooth::PartsStale() const {
    const std::vector<Transform*>& now = transform().Children();
    size_t live = 0;
    for (Transform* child : now) {
        if (!Alive(child)) continue;
        if (live >= children.size() || children[live].Get() != child) return true;
        ++live;
    }
    if (live != children.size()) return true;
    return std::any_of(parts.begin(), parts.end(),
                       [](const Handle<Transform>& p) { return !Alive(p.Get()); });
}

void NetSmooth::Before() {
    if (!rb) return;
    beforePos = rb->Position();
    beforeRot = rb->Rotation();
}

void NetSmooth::After() {
    if (!rb) return;
    // Old minus new: a body moved from x = 10 to 9.5 gives +0.5, so it is still drawn at 10. What
    // remains of earlier offsets is kept and added to.
    const Vector3 d = beforePos - rb->Position();
    lastError = d.Magnitude();
    // Written as a negation so that a NaN length snaps as well.
    if (!(lastError <= SnapDistance)) {
        Snap();
        return;
    }
    offPos += d;
    // Applied to the new rotation, this product gives offRot * beforeRot, the rotation drawn until
    // now.
    offRot = (offRot * beforeRot * Quaternion::Inverse(rb->Rotation())).Normalized();
}

void NetSmooth::Snap() {
    offPos = Vector3::Zero();
    offRot = Quaternion::Identity();
}

void NetSmooth::Draw(float dt) {
    // Poses saved while displaced would be restored as the truth.
    Restore();
    const float f = std::max(fade, 0.01f);
    // After the fade time e^-3, about 5 %, of the offset is left. With a fade of 0.1 s and dt of
    // 1/60 s, k is 1 - e^-0.5, about 0.39.
    const float k = std::clamp(1.0f - std::exp(-3.0f * std::max(dt, 0.0f) / f), 0.0f, 1.0f);
    offPos = Vector3::Lerp(offPos, Vector3::Zero(), k);
    offRot = Quaternion::Slerp(offRot, Quaternion::Identity(), k);
    // Below 0.1 mm and almost no turn the parts stay at their true pose. The absolute value is
    // needed because q and -q are the same rotation.
    if (offPos.SqrMagnitude() < 1e-8f && std::fabs(offRot.w) > 0.999999f) return;
    if (PartsStale()) FindParts();
    const Vector3 p = transform().Position();
    for (size_t i = 0; i < parts.size(); ++i) {
        Transform* part = parts[i].Get();
        if (!Alive(part)) continue;
        keepPos[i] = part->LocalPosition();
        keepRot[i] = part->LocalRotation();
        // Turns each part about the body's position before shifting it, so the parts move as one
        // rigid group.
        part->SetPositionAndRotation(p + offPos + offRot * (part->Position() - p), offRot * part->Rotation());
    }
    on = true;
}

void NetSmooth::Restore() {
    if (!on) return;
    on = false;
    for (size_t i = 0; i < parts.size(); ++i) {
        Transform* part = parts[i].Get();
        if (!Alive(part)) continue;
        part->SetLocalPosition(keepPos[i]);
        part->SetLocalRotation(keepRot[i]);
    }
}

void NetSmooth::OnEnable() {
    restoreHook = FrameLoop::AddHook(
        FrameLoop::Stage::Input, [this](float) { Restore(); }, RestoreOrder);
    drawHook = FrameLoop::AddHook(
        FrameLoop::Stage::Render, [this](float dt) { Draw(dt); }, DrawOrder);
}

void NetSmooth::OnDisable() {
    FrameLoop::RemoveHook(restoreHook);
    FrameLoop::RemoveHook(drawHook);
    restoreHook = drawHook = 0;
    // With the hooks gone nothing else would take the offset off, so it is done here.
    Restore();
}

void NetSmooth::OnDestroy() {
    Restore();
    if (selfCopy) GameObject::Destroy(selfCopy.Get());
    selfCopy.Reset();
    if (selfRenderer) selfRenderer->SetEnabled(true);
    selfRenderer.Reset();
}
