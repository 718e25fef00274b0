#pragma once
#include "Engine/Core/Component.h"
#include "Engine/Core/Matrix4x4.h"
#include "Engine/Core/Vector3.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class Material;
class Mesh;

/// Draws the spectators. Each group is a mesh and a material shown at many positions, drawn every
/// frame by instancing in batches of at most 1023; a hop runs through the batches in turn on game
/// time. In lite mode every third figure of a batch is drawn. No
/// object per figure, no physics, no link to the match.
class CrowdRenderer : public Component {
public:
    struct Group {
        /// authoring note; not read by the code
        std::string source;
        std::shared_ptr<const Mesh> mesh;
        std::shared_ptr<Material> material;
        /// world positions of the figures (m)
        std::vector<Vector3> positions;
    };

    /// Most instances one draw takes.
    static constexpr int BatchSize = 1023;
    /// Every this-many-th instance of a hopping batch hops.
    static constexpr int HopStride = 7;

    std::vector<Group> groups;
    /// height of the cheering hop (m); 0 or less switches it off
    float bobAmount = 0.04f;

    void Start() override;
    void LateUpdate() override;

    // Internal, for the frame loop and tests.
    /// Cuts the groups into batches; done once, at start.
    void Build();
    /// One frame at game time t (s): the hop, then the draws (the lite copies when lite).
    void Draw(float t, bool lite);
    int BatchCount() const { return static_cast<int>(batches.size()); }
    const std::vector<Matrix4x4>& Batch(int b) const { return batches[static_cast<size_t>(b)]; }
    int BatchGroup(int b) const { return batchGroup[static_cast<size_t>(b)]; }
    /// The lite copy of a batch, made on its first use and then kept.
    const std::vector<Matrix4x4>& LiteBatch(int b);
    /// Copies the full batch's poses into its lite copy, when one was made.
    void RefreshLite(int b);
    /// Which third of the batches hops at game time t (s): batches whose index mod 3 equals it.
    static int HopPhase(float t);

private:
    void Hop(int b, float t);

    std::vector<std::vector<Matrix4x4>> batches;
    std::map<int, std::vector<Matrix4x4>> lite;
    std::vector<int> batchGroup;
    /// resting height of each instance of each batch (m)
    std::vector<std::vector<float>> baseY;
    bool built = false;
};
