#pragma once
// A display of known size, an installed input layer (so that queued pointer events reach the event
// system in the next frame) and helpers to tap through the real event path.
#include "Engine/Core/GameObject.h"
#include "Engine/Input/Input.h"
#include "Engine/UI/Canvas.h"
#include "Engine/UI/CanvasScaler.h"
#include "Engine/UI/Display.h"
#include "Engine/UI/EventSystem.h"
#include "Engine/UI/GraphicRaycaster.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/AspectRatioFitter.h"
#include "Engine/UI/UiImage.h"
#include "Tests/TestSupport.h"

class UiTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Display::Reset();
        Display::SetSize(1920, 1080);
        Input::Install();
        SceneManager::CreateScene("Test");
    }
    void TearDown() override {
        EngineTest::TearDown();
        Display::Reset();
    }

    static EventSystem* MakeEventSystem() { return GameObject::Create("EventSystem")->AddComponent<EventSystem>(); }

    /// A canvas of the reference size matched on height, taking pointers.
    static Canvas* MakeCanvas(const char* name, int order) {
        GameObject* go = GameObject::Create(name);
        go->AddComponent<RectTransform>();
        auto* c = go->AddComponent<Canvas>();
        c->sortingOrder = order;
        go->AddComponent<CanvasScaler>()->matchWidthOrHeight = 1.0f;
        go->AddComponent<GraphicRaycaster>();
        return c;
    }
    /// A centred rect with a plain image that takes pointers.
    static UiImage* Box(const char* name, Transform& parent, Vector2 pos, Vector2 size) {
        GameObject* go = GameObject::Create(name);
        go->transform().SetParent(&parent, false);
        auto* r = go->AddComponent<RectTransform>();
        r->anchoredPosition = pos;
        r->sizeDelta = size;
        return go->AddComponent<UiImage>();
    }
    /// Canvas units (origin at the centre) to screen pixels on the 1920x1080 display.
    static Vector2 ToScreen(Vector2 canvas) { return {960.0f + canvas.x, 540.0f + canvas.y}; }

    void Pointer(int id, PointerPhase phase, Vector2 canvasPoint) {
        Input::QueuePointerEvent({id, phase, ToScreen(canvasPoint)});
    }
    /// Press and release at one point, a frame each.
    void TapAt(Vector2 canvasPoint, int id = 0) {
        Pointer(id, PointerPhase::Down, canvasPoint);
        Frames(1);
        Pointer(id, PointerPhase::Up, canvasPoint);
        Frames(1);
    }
};
