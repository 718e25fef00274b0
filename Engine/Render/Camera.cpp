/*
 * Turns the object's pose and the lens fields into view and projection matrices, and carries world
 * points through them to the viewport and then to pixels. The matrices are worked out anew on each
 * call, so a moved transform or changed field takes effect at once.
 */
#include "Engine/Render/Camera.h"

#include "Engine/Core/GameObject.h"
#include "Engine/Core/SceneManager.h"

Camera* Camera::main() {
    Camera* best = nullptr;
    for (Camera* c : SceneManager::FindObjectsOfType<Camera>())
        if (!best || c->depth < best->depth) best = c;
    return best;
}

// An explicit aspect wins, then the target's size; 16:9 keeps the projection valid before any size
// is known.
float Camera::Aspect() const {
    if (aspect > 0.0f) return aspect;
    if (pixelWidth > 0 && pixelHeight > 0)
        return static_cast<float>(pixelWidth) / static_cast<float>(pixelHeight);
    return 16.0f / 9.0f;
}

Matrix4x4 Camera::ViewMatrix() const {
    const Transform& t = transform();
    // The inverse of the pose: move the camera to the origin, then undo its rotation. The object's
    // scale is left out.
    const Matrix4x4 worldToCamera =
        Matrix4x4::Rotate(Quaternion::Inverse(t.Rotation())) * Matrix4x4::Translate(-t.Position());
    // A point 5 m straight ahead is at z = 5 before this flip and at z = -5 after it, where GL
    // looks.
    return Matrix4x4::Scale({1.0f, 1.0f, -1.0f}) * worldToCamera;
}

Matrix4x4 Camera::ProjectionMatrix() const {
    return Matrix4x4::Perspective(fieldOfView, Aspect(), nearClipPlane, farClipPlane);
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    const Matrix4x4 vp = ViewProjection();
    const Vector3 ndc = vp.MultiplyPoint(world);
    const Transform& t = transform();
    // Depth comes from the forward axis because the projected z is not linear in distance.
    const float along = Vector3::Dot(world - t.Position(), t.Forward());
    return {ndc.x * 0.5f + 0.5f, ndc.y * 0.5f + 0.5f, along};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    const Vector3 v = WorldToViewportPoint(world);
    return {v.x * static_cast<float>(pixelWidth), v.y * static_cast<float>(pixelHeight), v.z};
}
