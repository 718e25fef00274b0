#pragma once
#include "Engine/Render/RenderSettings.h"

#include <string>
#include <vector>

/// The engine's quality levels: named sets of render pipeline values, lowest first. Switching a level
/// writes its values into the pipeline's record.
class QualitySettings {
public:
    struct Level {
        std::string name;
        RenderSettings render;
    };

    static const std::vector<Level>& Levels();
    static int Count();
    /// Index of the level called name, or -1.
    static int Find(const std::string& name);
    static int Current();
    /// Switches to the level (indices outside the table are ignored) and writes its values into the
    /// pipeline, also when it is the current level already.
    static void SetLevel(int index);
    /// Counts level switches (never goes back), so that values saved under one level are never put
    /// back under another.
    static int Switches();

    /// Mip levels skipped at the top of every mipmapped texture: 0 full size, 1 half size.
    static inline int globalTextureMipmapLimit = 0;

    /// The start-up level, written into the pipeline, and the start-up mip limit (tests).
    static void Reset();
};
