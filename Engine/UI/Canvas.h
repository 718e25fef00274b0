#pragma once
#include "Engine/Core/Component.h"
#include "Engine/Core/Handle.h"
#include "Engine/UI/RectTransform.h"

#include <cstdint>
#include <vector>

class Camera;
class Graphic;

/// The root of a UI tree drawn flat over the screen. Canvases draw in ascending sorting order, ties in
/// creation order, so a later canvas of the same order covers an earlier one and takes pointers first.
/// A canvas in camera mode with a live camera is a backdrop: it draws after the clear and before the 3D
/// scene. The canvas is as large as the screen divided by its scaler's factor, origin at its centre.
class Canvas : public Component {
public:
    enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera };

    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    int sortingOrder = 0;
    /// Camera mode only: the camera the canvas stands behind, and its distance from it (m).
    Handle<Camera> worldCamera;
    float planeDistance = 100.0f;

    Canvas();
    ~Canvas() override;

    /// Creation serial: the tie-break between equal sorting orders.
    uint64_t Serial() const { return serial; }
    bool IsBackdrop() const;
    /// Takes pointers: active, enabled and carrying an enabled GraphicRaycaster.
    bool Raycastable() const;
    float ScaleFactor(int width, int height) const;
    UiPlacement RootPlacement(int width, int height) const;

    /// One drawn graphic with what the tree above it says about it.
    struct Node {
        Graphic* graphic = nullptr;
        UiPlacement placement;
        /// the canvas groups' alpha multiplied down to it
        float alpha = 1.0f;
        /// no canvas group above it turns off pointer hits
        bool blocksRaycasts = true;
    };
    /// The active graphics in draw order (parents before children, siblings in order) for a screen of
    /// width x height pixels. Nested canvases are left to draw themselves.
    void Collect(int width, int height, std::vector<Node>& out) const;

    /// Every canvas alive, in draw order.
    static std::vector<Canvas*> Sorted();

private:
    uint64_t serial;
};
