/*
 * Keeps one room-code panel alive on its own object, which decides each frame whether it is still
 * needed. Show reuses the live badge or makes one, whose Awake stores the shared handle and builds
 * the panel, and then passes on the code. From there Update polls the session and either destroys
 * the whole object or just switches the panel on and off.
 */
#include "Runtime/Net/RoomCodeBadge.h"

#include "Engine/Core/GameObject.h"
#include "Engine/UI/Canvas.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/UiImage.h"
#include "Runtime/Net/NetLink.h"
#include "Runtime/Net/NetSim.h"
#include "Runtime/Screens/DigitText.h"
#include "Runtime/Screens/UiKit.h"

namespace {
Handle<RoomCodeBadge> instance;
} // namespace

void RoomCodeBadge::Show(const std::string& code) {
    if (code.empty()) return;
    RoomCodeBadge* badge = Instance();
    if (!badge) {
        GameObject* go = GameObject::Create("ROOM_CODE_BADGE");
        GameObject::DontDestroyOnLoad(go);
        badge = go->AddComponent<RoomCodeBadge>();
    }
    badge->SetCode(code);
}

RoomCodeBadge* RoomCodeBadge::Instance() {
    RoomCodeBadge* b = instance.Get();
    // Destroy takes effect late, so a dying badge can still resolve through the handle; counting
    // it as gone makes Show build a fresh one.
    return b && !b->IsDestroying() && !b->gameObject().IsDestroying() ? b : nullptr;
}

void RoomCodeBadge::Awake() {
    instance = this;
    Build();
}

void RoomCodeBadge::Build() {
    Canvas* canvas = UiKit::MakeCanvas("ROOM_CODE", CanvasOrder, &transform());
    Transform& safe = UiKit::SafeArea(canvas->transform())->transform();
    UiImage* panel = UiKit::Picture("panel_small", safe, UiKit::TopCenter, {0.0f, -150.0f}, {520.0f, 150.0f}, true, " ");
    root = &panel->gameObject();
    UiKit::Picture("label_room_code", panel->transform(), UiKit::Center, {0.0f, 38.0f}, {200.0f, 44.0f}, false,
                   std::nullopt);
    digits = DigitText::Make("CODE", panel->transform(), UiKit::Center, {0.0f, -22.0f}, "big", 64.0f);
}

void RoomCodeBadge::SetCode(const std::string& c) {
    code = c;
    if (DigitText* d = digits.Get()) d->Set(c);
}

bool RoomCodeBadge::Shown() const {
    return root && root->ActiveSelf();
}

void RoomCodeBadge::Update() {
    const NetSim* n = NetSim::Instance();
    const bool alone = n && n->IsHost() && NetLink::Get().GuestCount() == 0;
    // A guest who joins before play starts makes alone false, which only hides the panel; once
    // play runs, the same guest count ends the badge.
    if (!n || !n->On() || (n->Playing() && !alone)) {
        GameObject::Destroy(&gameObject());
        return;
    }
    // In the room the room screen shows the code itself, right where the badge would cover its header.
    const bool show = alone && !n->InRoom();
    if (root && root->ActiveSelf() != show) root->SetActive(show);
}
