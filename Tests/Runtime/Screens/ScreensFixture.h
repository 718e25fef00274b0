#pragma once
// Screens built by the kit against a small in-memory skin (or none), on a 1920x1080 display.
#include "Engine/Core/Resources.h"
#include "Engine/Render/Texture.h"
#include "Engine/UI/UiSkin.h"
#include "Tests/Engine/UI/UiFixture.h"

#include <map>

class ScreensTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        Resources::Unregister(UiSkin::ResourceName);
        UiSkin::ResetStatics();
    }
    void TearDown() override {
        Resources::Unregister(UiSkin::ResourceName);
        UiSkin::ResetStatics();
        UiTest::TearDown();
    }
    /// A skin of sprites of the given pixel sizes, with an optional nine-slice border each.
    struct Fake {
        std::string name;
        int width, height;
        float border = 0;
    };
    static void UseSkin(const std::vector<Fake>& sprites) {
        auto page = std::make_shared<Texture>("fake page");
        page->pixels.Resize(4, 4);
        auto skin = std::make_shared<UiSkin>();
        for (const Fake& f : sprites) {
            auto s = std::make_shared<Sprite>();
            s->name = f.name;
            s->texture = page;
            s->width = f.width;
            s->height = f.height;
            s->border = {f.border, f.border, f.border, f.border};
            skin->sprites.push_back(s);
        }
        Resources::Register<UiSkin>(UiSkin::ResourceName, [skin] { return skin; });
        UiSkin::ResetStatics();
    }
    static int MissingLines(const LogCapture& log, const std::string& name) {
        int n = 0;
        for (const auto& l : log.lines)
            n += l.text == "UISKIN missing " + name;
        return n;
    }
};
