#pragma once
#include "Engine/UI/UiRect.h"

/// The drawable screen in pixels (origin at the bottom-left, y up) and its safe area, the part that no
/// notch, rounded corner or system bar covers. SDL2 reports no safe area, so on the desktop it is the whole
/// window unless insets are set (tests, a platform layer that knows them).
class Display {
public:
    static int Width() { return width; }
    static int Height() { return height; }
    /// The platform layer reports the drawable size every frame; a resize re-lays every canvas.
    static void SetSize(int widthPx, int heightPx);
    /// The safe area in pixels: the screen less the insets, never negative in size.
    static UiRect SafeArea();
    static void SetSafeAreaInsets(float left, float bottom, float right, float top);
    /// 1280x720 with no insets (tests).
    static void Reset();

private:
    static inline int width = 1280;
    static inline int height = 720;
    static inline float insetLeft = 0, insetBottom = 0, insetRight = 0, insetTop = 0;
};
