/*
 * Awake ties the look to its pad, Start collects the art's parts with their rest positions and
 * colours, and Step then follows the pad's readiness frame by frame. ShowReady does the switching,
 * only when readiness changes; between changes just the orbs and halo move, or the ring fills.
 * Since wasReady starts as true, a pad that is ready from the beginning shows no pop-in.
 */
#include "Runtime/Presentation/BoostPadLook.h"

#include "Engine/Core/GameObject.h"
#include "Engine/Core/Mathf.h"
#include "Engine/Core/Quaternion.h"
#include "Engine/Core/Time.h"
#include "Engine/Render/Camera.h"
#include "Engine/Render/Renderer.h"
#include "Engine/Render/Shader.h"
#include "Runtime/Match/BoostPad.h"
#include "Runtime/Presentation/LookModel.h"

#include <cmath>

int BoostPadLook::Fill() {
    static const int id = Shader::PropertyToID("_Fill");
    return id;
}

int BoostPadLook::Emission() {
    static const int id = Shader::PropertyToID("_EmissionColor");
    return id;
}

int BoostPadLook::BaseColor() {
    static const int id = Shader::PropertyToID("_BaseColor");
    return id;
}

float BoostPadLook::PopScale(float u) {
    if (u >= 1.0f) return 1.0f;
    // u = 0.3 gives 0.575, u = 0.6 the peak of 1.15, and u = 0.8 gives 1.075. A negative u is
    // clamped to scale 0.
    if (u < 0.6f) return 1.15f * Mathf::Clamp01(u / 0.6f);
    return Mathf::Lerp(1.15f, 1.0f, Mathf::Clamp01((u - 0.6f) / 0.4f));
}

void BoostPadLook::Awake() {
    BoostPad* p = gameObject().GetComponent<BoostPad>();
    if (!p) p = gameObject().AddComponent<BoostPad>();
    pad = p;
    p->SetLook(this);
}

void BoostPadLook::Start() {
    if (!model || !pad) return;
    const std::vector<Transform*> all = LookModel::Hierarchy(*model);
    for (const char* name : OrbNames)
        if (Transform* t = Part(all, name)) {
            orb.emplace_back(t);
            // Grows in step with orb: index i means the same part in both lists, which AnimateOrbs
            // relies on.
            orbRest.push_back(t->LocalPosition());
        }
    halo = Part(all, "HaloBillboard");
    ring = Part(all, RingName);
    if (ring) ringR = ring->gameObject().GetComponent<Renderer>();
    for (const char* name : GlowNames) {
        Transform* t = Part(all, name);
        Renderer* r = t ? t->gameObject().GetComponent<Renderer>() : nullptr;
        if (!r || !r->material) continue;
        // Emission wins over the base colour when the material has both. A part with neither stays
        // out of the list, so it is neither dimmed nor switched off.
        const int id = r->material->HasProperty(Emission())    ? Emission()
                       : r->material->HasProperty(BaseColor()) ? BaseColor()
                                                                : -1;
        if (id < 0) continue;
        glow.push_back({r, id, r->material->GetColor(id)});
    }
    // Matches the initial wasReady of true; ShowReady brings the ring back on a big pad once it
    // recharges.
    if (ring) ring->gameObject().SetActive(false);
    smallPad = !pad->big;
    started = true;
}

Transform* BoostPadLook::Part(const std::vector<Transform*>& all, const std::string& name) const {
    // Only the end of the name counts: "Pad_Orb" matches "Orb", while "Pad_OrbEnergyArcs" does
    // not.
    const std::string ending = "_" + name;
    for (Transform* t : all) {
        const std::string& n = t->gameObject().Name();
        if (n.size() >= ending.size() && n.compare(n.size() - ending.size(), ending.size(), ending) == 0) return t;
    }
    return nullptr;
}

void BoostPadLook::SetLit(bool on) {
    for (const Glow& g : glow)
        if (g.r) g.r->SetEnabled(on);
}

void BoostPadLook::LateUpdate() {
    Step(Time::time, Time::deltaTime);
}

void BoostPadLook::Step(float now, float dt) {
    if (!started || !model || !pad) return;
    const bool on = pad->Ready();
    if (on != wasReady) ShowReady(on);
    if (on && !orb.empty()) {
        AnimateOrbs(now, dt);
        FaceCamera();
    }
    if (!on && !smallPad && ringR) ringR->PropertyBlock().SetFloat(Fill(), pad->ReadyFraction());
}

void BoostPadLook::ShowReady(bool on) {
    for (const Handle<Transform>& t : orb)
        if (t) t->gameObject().SetActive(on);
    if (smallPad) {
        SetLit(on);
        if (ring) ring->gameObject().SetActive(false);
    } else {
        if (ring) ring->gameObject().SetActive(!on);
        // Each renderer holds only its own colour: one pad's or part's value never reaches another.
        for (const Glow& g : glow)
            if (g.r) g.r->PropertyBlock().SetColor(g.id, on ? g.c : g.c * dimTo);
    }
    // Starts the pop-in. AnimateOrbs runs later in the same Step, so the orbs do not flash at full
    // size for a frame first.
    if (on) popTime = 0.0f;
    wasReady = on;
}

void BoostPadLook::AnimateOrbs(float now, float dt) {
    float s = 1.0f;
    if (popTime >= 0.0f) {
        popTime += dt;
        const float u = popTime / PopSeconds;
        s = PopScale(u);
        // This last step already uses scale 1, so the orbs are left at exactly their full size.
        if (u >= 1.0f) popTime = -1.0f;
    }
    // The pad's x as phase: neighbouring pads bob out of step.
    const float d = bobHeight * std::sin(now * bobSpeed + transform().Position().x);
    const Quaternion spin = Quaternion::AngleAxis(spinSpeed * dt, Vector3::Up());
    for (size_t i = 0; i < orb.size(); ++i) {
        Transform* t = orb[i].Get();
        if (!t) continue;
        // Measured from the rest position rather than the current one, so the bobbing cannot
        // drift.
        t->SetLocalPosition(orbRest[i] + Vector3::Up() * d);
        t->SetLocalScale(Vector3::One() * s);
        // The halo bobs and pops with the orbs, but its rotation belongs to FaceCamera.
        if (orb[i] != halo) t->SetRotation(spin * t->Rotation());
    }
}

void BoostPadLook::FaceCamera() {
    if (!halo) return;
    // Looked up again whenever the remembered camera is gone.
    if (!cam) cam = Camera::main();
    if (!cam) return;
    const Vector3 away = halo->Position() - cam->transform().Position();
    // A camera inside the halo has no direction to face.
    if (away.SqrMagnitude() < 1e-8f) return;
    // The card's forward axis points away from the camera; haloTurn then applies in the card's own
    // axes.
    halo->SetRotation(Quaternion::LookRotation(away, Vector3::Up()) * Quaternion::Euler(haloTurn));
}
