#pragma once
// The screen tests' picture of the UI: the overlay canvases over a plain camera background, drawn by
// the real GL device at a given display size.
#include "Engine/Core/GameObject.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Render/Camera.h"
#include "Engine/Render/Image.h"
#include "Engine/Render/SceneRenderer.h"
#include "Engine/Render/Window.h"
#include "Engine/UI/Display.h"
#include "Engine/UI/UiRenderer.h"
#include "Runtime/Screens/SafeAreaFit.h"

#include <gtest/gtest.h>

inline void DrawUiScreen(Window& window, int w, int h, Image& out) {
    Display::SetSize(w, h);
    // The safe area follows the display on the next frame's fit; fit now for the picture.
    for (auto* fit : SceneManager::FindObjectsOfType<SafeAreaFit>()) fit->Fit();
    GameObject* camGo = GameObject::Find("cam");
    if (!camGo) {
        camGo = GameObject::Create("cam");
        camGo->AddComponent<Camera>()->backgroundColor = {0.2f, 0.3f, 0.25f, 1};
    }
    SceneRenderer renderer(window.Device());
    UiRenderer ui;
    renderer.SetScreenPasses({}, [&](RenderDevice& d, int tw, int th) { ui.Draw(d, UiRenderer::Pass::Overlay, tw, th); });
    ASSERT_TRUE(renderer.RenderToImage(*camGo->GetComponent<Camera>(), w, h, out));
}
