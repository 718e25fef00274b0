/*
 * Puts a drawable copy of a model under an owner and lists transform trees. The pose and collider
 * removal run in a callback passed to the prefab's Instantiate, so they belong to the building of
 * the copy and are not a later step.
 */
#include "Runtime/Presentation/LookModel.h"

#include "Engine/Core/GameObject.h"
#include "Engine/Core/Prefab.h"
#include "Engine/Physics/Collider.h"

namespace {
void StripColliders(GameObject& root) {
    std::vector<Collider*> colliders;
    root.GetComponentsInChildren(colliders, true);
    for (Collider* c : colliders) {
        // Switched off as well as destroyed, so the collider is out of use whenever the
        // destruction takes effect.
        c->SetEnabled(false);
        GameObject::Destroy(c);
    }
}
} // namespace

GameObject* LookModel::Instantiate(const Prefab& model, Transform& owner, const std::string& id,
                                   Vector3 localScale) {
    return model.Instantiate(&owner, [&](GameObject& look) {
        look.SetName("LOOK_" + id);
        Transform& t = look.transform();
        t.SetLocalPosition(Vector3::Zero());
        t.SetLocalRotation(Quaternion::Identity());
        t.SetLocalScale(localScale);
        StripColliders(look);
    });
}

std::vector<Transform*> LookModel::Hierarchy(Transform& t) {
    std::vector<Transform*> out;
    // A lambda cannot name itself, so it receives itself as self to recurse.
    auto walk = [&](auto&& self, Transform& at) -> void {
        out.push_back(&at);
        for (Transform* c : at.Children())
            self(self, *c);
    };
    walk(walk, t);
    return out;
}
