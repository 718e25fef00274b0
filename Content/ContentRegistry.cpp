/*
 * Hands the engine names with functions to call for them: scene builders go to SceneManager, while
 * the cosmetics catalogue and the UI skin go to Resources.
 */
#include "Content/ContentRegistry.h"

#include "Content/ArenaScene.h"
#include "Content/CosmeticsCatalogue.h"
#include "Content/LobbyScene.h"
#include "Content/ShockwaveShader.h"
#include "Content/SoundBankBuilder.h"
#include "Content/UiSkinArt.h"
#include "Engine/Core/Resources.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/UI/UiSkin.h"

void ContentRegistry::Register() {
    // Scene builders are forgotten by SceneManager::Shutdown, so these are registered on every call.
    SceneManager::RegisterBuilder(ArenaScene::Name, &ArenaScene::Build);
    SceneManager::RegisterBuilder(LobbyScene::Name, &LobbyScene::Build);
    ShockwaveShader::Register();
    // What is registered is a function, and each call of it builds a new catalogue.
    Resources::Register<Cosmetics>(Cosmetics::ResourceName, [] { return CosmeticsCatalogue::Build(); });
    Resources::Register<UiSkin>(UiSkin::ResourceName, [] { return UiSkinArt::Build(); });
    SoundBankBuilder::Register();
}
