#include "Content/PadBuilder.h"

#include "Engine/Core/GameObject.h"
#include "Engine/Physics/SphereCollider.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/MeshBuilder.h"
#include "Engine/Render/Renderer.h"
#include "Runtime/Match/BoostPad.h"

#include <fmt/format.h>

std::vector<BoostPad*> PadBuilder::Build(Scene& scene, std::span<const Spot> spots) {
    GameObject* parent = GameObject::Create("BOOST_PADS", scene);
    std::vector<BoostPad*> pads;
    int index = 0;
    for (const Spot& spot : spots) {
        GameObject* pad =
            GameObject::Create(fmt::format("{}_{:02}", spot.big ? "PadBig" : "PadSmall", index++), scene);
        pad->transform().SetParent(&parent->transform(), false);
        pad->transform().SetPosition(spot.position);
        GameObject* visual = GameObject::Create("visual", scene);
        visual->transform().SetParent(&pad->transform(), false);
        // The pad's own art: a glowing disc just above the floor, larger for big pads.
        visual->transform().SetLocalPosition({0.0f, 0.02f, 0.0f});
        static const auto bigDisc = Primitives::Disc(1.3f), smallDisc = Primitives::Disc(0.7f);
        static const auto glow = Material::Unlit({1.0f, 0.78f, 0.25f, 1.0f});
        visual->AddComponent<MeshRenderer>(spot.big ? bigDisc : smallDisc, glow);
        pad->AddComponent<SphereCollider>();
        auto* bp = pad->AddComponent<BoostPad>(spot.big);
        bp->visual = visual;
        pads.push_back(bp);
    }
    return pads;
}
