/*
 * Swaps the ball's look by id: Apply destroys the model shown before, instantiates the catalogue
 * model under the ball and switches the ball's own renderers off, or back on when no model could
 * be made.
 */
#include "Runtime/Presentation/BallLook.h"

#include "Engine/Core/GameObject.h"
#include "Engine/Core/Log.h"
#include "Engine/Render/Renderer.h"
#include "Runtime/Match/BallController.h"
#include "Runtime/Match/Cosmetics.h"
#include "Runtime/Presentation/LookModel.h"

#include <algorithm>

BallLook* BallLook::On(BallController& ball) {
    GameObject& go = ball.gameObject();
    if (BallLook* existing = go.GetComponent<BallLook>()) return existing;
    return go.AddComponent<BallLook>();
}

float BallLook::ModelScale(float ballWorldScaleX) {
    // A ball of world scale 2 gives 0.5, and 2 * 0.5 = 1. The floor keeps a scale of zero from
    // dividing by zero.
    return 1.0f / std::max(ballWorldScaleX, 1e-4f);
}

bool BallLook::Apply(const std::string& id) {
    if (!captured) {
        captured = true;
        // Must run before a model is added, or its renderers would count as the ball's own.
        std::vector<Renderer*> renderers;
        gameObject().GetComponentsInChildren(renderers, true);
        for (Renderer* r : renderers)
            if (r->Enabled()) original.emplace_back(r);
    }
    const Cosmetics::Ball* entry = Cosmetics::FindBall(id);
    const Prefab* model = entry ? entry->model.get() : nullptr;
    if (look) GameObject::Destroy(look.Get());
    look.Reset();
    const float scale = ModelScale(transform().LossyScale().x);
    GameObject* made =
        model ? LookModel::Instantiate(*model, transform(), id, Vector3::One() * scale) : nullptr;
    for (const Handle<Renderer>& r : original)
        if (r) r->SetEnabled(!made);
    if (!made) {
        current = id == Cosmetics::DefaultBall ? id : "";
        return id == Cosmetics::DefaultBall;
    }
    look = made;
    current = id;
    Log::Infof("BALLLOOK -> {}", id);
    return true;
}
