#pragma once
#include "Engine/Render/RenderDevice.h"
#include "Engine/UI/Canvas.h"

#include <vector>

class Texture;

/// Draws the canvases flat over a frame: every active canvas of a pass in draw order, each as runs of
/// triangles that share a texture (one device call per run). Plain colour quads use a white texel of the
/// texture in use where it has one (or of the next one, for a run that starts plain), so a panel and its
/// words stay in one run. Building the
/// triangles needs no device; tests and benchmarks read them.
class UiRenderer {
public:
    /// Backdrop: canvases drawn behind the 3D scene; Overlay: the rest, over it.
    enum class Pass { Backdrop, Overlay };
    struct Batch {
        const Texture* texture = nullptr;
        size_t first = 0;
        size_t count = 0;
        /// Only plain colour so far: the next texture with a white texel may take the run over.
        bool plainOnly = false;
    };

    /// The pass's triangles for a target of width x height pixels, positions in pixels from its top-left.
    void Build(Pass pass, int width, int height);
    /// Build, then one DrawScreen per run (nothing on the null device).
    void Draw(RenderDevice& device, Pass pass, int width, int height);

    const std::vector<ScreenVertex>& Vertices() const { return vertices; }
    const std::vector<Batch>& Batches() const { return batches; }

private:
    void Append(const Canvas::Node& node, int height);

    std::vector<ScreenVertex> vertices;
    std::vector<Batch> batches;
    std::vector<Canvas::Node> nodes;
    std::vector<ScreenVertex> local;
};
