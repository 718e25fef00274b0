#include "Content/PadBuilder.h"

#include "Engine/Core/GameObject.h"
#include "Engine/Physics/SphereCollider.h"
#include "Runtime/BoostPad.h"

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
        pad->AddComponent<SphereCollider>();
        auto* bp = pad->AddComponent<BoostPad>(spot.big);
        bp->visual = visual;
        pads.push_back(bp);
    }
    return pads;
}
