/*
 * Stores only local poses and works out world values by recursing through the parents, so moving a
 * parent moves its descendants without writing to them. World setters convert into the parent's
 * space first. Parent and children pointers mirror each other and own nothing, so SetParent and
 * the destructor must update both sides. Each change takes a fresh stamp from one shared counter,
 * which WorldStamp reads up the chain.
 */
#include "Engine/Core/Transform.h"

#include "Engine/Core/GameObject.h"

#include <algorithm>

Transform::~Transform() {
    if (parent) {
        auto& sib = parent->children;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    }
    // Children outlive this as roots and keep their local pose, so their world pose may jump;
    // Touch makes cached ones stale.
    for (Transform* c : children) {
        c->parent = nullptr;
        c->Touch();
    }
}

std::weak_ptr<const int> Transform::LifeToken() const {
    return owner.LifeToken();
}

Vector3 Transform::Position() const {
    return parent ? parent->TransformPoint(localPosition) : localPosition;
}

Quaternion Transform::Rotation() const {
    return parent ? parent->Rotation() * localRotation : localRotation;
}

Vector3 Transform::LossyScale() const {
    return parent ? Vector3::Scale(parent->LossyScale(), localScale) : localScale;
}

void Transform::SetPosition(Vector3 p) {
    localPosition = parent ? parent->InverseTransformPoint(p) : p;
    Touch();
}

void Transform::SetRotation(Quaternion q) {
    localRotation = parent ? Quaternion::Inverse(parent->Rotation()) * q : q;
    Touch();
}

void Transform::SetPositionAndRotation(Vector3 p, Quaternion q) {
    SetPosition(p);
    SetRotation(q);
}

Vector3 Transform::TransformPoint(Vector3 local) const {
    const Vector3 p = localRotation * Vector3::Scale(local, localScale) + localPosition;
    return parent ? parent->TransformPoint(p) : p;
}

// Undoes TransformPoint, outermost parent first, then position, rotation and scale. On one axis of
// an unrotated root at 10 with scale 2, world 16 gives 6, then 3.
Vector3 Transform::InverseTransformPoint(Vector3 world) const {
    const Vector3 p = parent ? parent->InverseTransformPoint(world) : world;
    const Vector3 unrotated = Quaternion::Inverse(localRotation) * (p - localPosition);
    // A zero scale flattens the axis and the original coordinate is lost, so 0 stands in for it.
    auto safeDiv = [](float a, float s) { return s != 0.0f ? a / s : 0.0f; };
    return {safeDiv(unrotated.x, localScale.x), safeDiv(unrotated.y, localScale.y),
            safeDiv(unrotated.z, localScale.z)};
}

// Like TransformPoint but without positions: scale and rotation apply, so this suits offsets, not
// places.
Vector3 Transform::TransformVector(Vector3 local) const {
    const Vector3 v = localRotation * Vector3::Scale(local, localScale);
    return parent ? parent->TransformVector(v) : v;
}

Vector3 Transform::InverseTransformVector(Vector3 world) const {
    const Vector3 v = parent ? parent->InverseTransformVector(world) : world;
    const Vector3 u = Quaternion::Inverse(localRotation) * v;
    auto safeDiv = [](float a, float s) { return s != 0.0f ? a / s : 0.0f; };
    return {safeDiv(u.x, localScale.x), safeDiv(u.y, localScale.y), safeDiv(u.z, localScale.z)};
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent) return;
    // A cycle would make the walks up the parents, such as Root and WorldStamp, run forever.
    if (newParent && (newParent == this || newParent->IsChildOf(this))) return;
    // Activity and world pose depend on the parent, so all four are read before the link changes.
    const bool wasActive = owner.ActiveInHierarchy();
    const Vector3 worldPos = Position();
    const Quaternion worldRot = Rotation();
    const Vector3 worldScale = LossyScale();
    if (parent) {
        auto& sib = parent->children;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    }
    parent = newParent;
    // Without a new stamp, leaving a parent stamped 9 for one stamped 4 could lower WorldStamp,
    // and a cache might miss the move.
    Touch();
    if (parent) parent->children.push_back(this);
    if (worldPositionStays) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        const Vector3 ps = parent ? parent->LossyScale() : Vector3::One();
        // World scale 6 under a parent of scale 2 becomes local 3. Under a parent scale of 0 no
        // local value can restore it, so the world figure is kept as the local one.
        auto safeDiv = [](float a, float s) { return s != 0.0f ? a / s : a; };
        localScale = {safeDiv(worldScale.x, ps.x), safeDiv(worldScale.y, ps.y), safeDiv(worldScale.z, ps.z)};
    }
    // Under a parent of the other activity the object wakes, enables or disables as SetActive would.
    if (owner.ActiveInHierarchy() != wasActive) owner.RefreshHierarchy();
}

Transform* Transform::Find(const std::string& childName) const {
    for (Transform* c : children)
        if (c->owner.Name() == childName) return c;
    // Reached only when no direct child matches, so a direct child wins over a deeper one of the
    // same name.
    for (Transform* c : children)
        if (Transform* t = c->Find(childName)) return t;
    return nullptr;
}

Transform* Transform::FindPath(std::string_view path) const {
    // The path is used up, so this is the match; a trailing slash, as in "a/", therefore still
    // finds "a".
    if (path.empty()) return const_cast<Transform*>(this);
    const size_t cut = path.find('/');
    const std::string_view head = path.substr(0, cut);
    const std::string_view rest = cut == std::string_view::npos ? std::string_view{} : path.substr(cut + 1);
    for (Transform* c : children)
        if (c->owner.Name() == head)
            if (Transform* t = c->FindPath(rest)) return t;
    return nullptr;
}

void Transform::SetAsLastSibling() {
    if (!parent) return;
    auto& sib = parent->children;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    sib.push_back(this);
}

int Transform::SiblingIndex() const {
    if (!parent) return 0;
    const auto& sib = parent->children;
    return static_cast<int>(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

Transform* Transform::Root() {
    Transform* t = this;
    while (t->parent)
        t = t->parent;
    return t;
}

bool Transform::IsChildOf(const Transform* other) const {
    for (const Transform* t = this; t; t = t->parent)
        if (t == other) return true;
    return false;
}

// The newest stamp on the way to the root. Stamps come from one counter, so a change at any level
// exceeds all earlier ones.
uint64_t Transform::WorldStamp() const {
    uint64_t newest = stamp;
    for (const Transform* t = parent; t; t = t->parent)
        newest = std::max(newest, t->stamp);
    return newest;
}
