/*
 * Checks lite mode from the decision to the undo: the GPU name test, the order of the rules that
 * choose it, the values it caps and puts back, and the frame-rate probe that can switch it on
 * later. Lite, Why, the settings, the platform fields and the hooks are static, so the tests lean
 * on the fixture's Fresh and set their inputs before calling Decide, Set or a settings save.
 * Results are read from those statics, the pipeline and the PERF log lines.
 */
#include "Runtime/Match/PerfMode.h"

#include "Engine/Prefs/Prefs.h"
#include "Tests/Runtime/Match/ServiceTest.h"

namespace {
using PerfModeTest = ServiceTest;

void Extras(const char* gfx) {
    Application::SetCommandLine(gfx ? std::vector<std::string>{"-extra", std::string("gfx=") + gfx}
                                    : std::vector<std::string>{});
}
} // namespace

// The rows pin the edges of the name match: case does not matter (mali-t880), text may stand
// before Mali, an Adreno 610 is weak but a 620 is not, and an empty name is not weak.
TEST_F(PerfModeTest, WeakGpuNames) {
    struct Case {
        const char* name;
        bool weak;
    } cases[] = {
        {"Mali-G52 MC2", true},
        {"Adreno (TM) 640", false},
        {"Adreno (TM) 610", true},
        {"Adreno (TM) 505", true},
        {"Adreno (TM) 620", false},
        {"PowerVR Rexx", true},
        {"Mali-G76", false},
        {"", false},
        {"mali-t880", true},
        {"Mali-G310", true},
        {"Adreno (TM) 305", true},
        {"Adreno (TM) 730", false},
        {"llvmpipe (LLVM 15.0.6, 256 bits)", false},
        {"ARM Mali-G57 MC2", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PerfMode::WeakGpu(c.name), c.weak) << c.name;
}

// Rows run from the strongest rule to the weakest: launch option, setting, GPU name, auto. Rows of
// a stronger rule hold inputs that a later one would answer differently, so a changed order fails:
// gfx=full beats both lite 1 and a weak phone GPU. An unknown gfx value falls through to the
// setting, lite -1 leaves the choice to the later rules, and a weak GPU counts only on a phone.
TEST_F(PerfModeTest, DecideTakesTheFirstRuleThatApplies) {
    struct Case {
        const char* gfx;
        int lite;
        bool phone;
        const char* gpu;
        bool on;
        std::string why;
    } cases[] = {
        {"lite", 0, false, "null", true, "launch option gfx=lite"},
        {"full", 1, true, "Mali-G52 MC2", false, "launch option gfx=full"},
        {"other", 1, false, "null", true, "settings"},
        {nullptr, 0, true, "Mali-G52 MC2", false, "settings"},
        {nullptr, 1, false, "null", true, "settings"},
        {nullptr, -1, true, "Mali-G52 MC2", true, "weak GPU Mali-G52 MC2"},
        {nullptr, -1, true, "Adreno (TM) 640", false, "auto"},
        {nullptr, -1, false, "Mali-G52 MC2", false, "auto"},
        {nullptr, -1, false, "null", false, "auto"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Extras(c.gfx);
        GameSettings::D().lite = c.lite;
        Application::isMobilePlatform = c.phone;
        Application::graphicsDeviceName = c.gpu;
        PerfMode::Decide();
        EXPECT_EQ(PerfMode::Lite, c.on);
        EXPECT_EQ(PerfMode::Why, c.why);
    }
}

TEST_F(PerfModeTest, SetCapsThePipelineAndPutsItBack) {
    RenderSettings pipeline{.renderScale = 0.8f, .msaaSamples = 4, .hdr = true, .shadowDistance = 50.0f};
    RenderSettings::UsePipeline(&pipeline);
    GameSettings::D().targetFps = 120;
    LogCapture log;
    PerfMode::Set(true, "settings");
    EXPECT_EQ(pipeline,
              (RenderSettings{.renderScale = 0.6f, .msaaSamples = 1, .hdr = false, .shadowDistance = 0}));
    EXPECT_EQ(QualitySettings::globalTextureMipmapLimit, 1);
    EXPECT_EQ(Application::targetFrameRate, 60);
    EXPECT_EQ(log.lines.back().text, "PERF lite=ON (settings)  gpu null  scale 0.60  fps cap 60");
    // The pipeline is already capped here. If its values were saved again, 0.6 would pass for the
    // full scale and Set(false) below could not return 0.8.
    PerfMode::Set(true, "again");
    EXPECT_FLOAT_EQ(pipeline.renderScale, 0.6f) << "the saved values are the full ones, not the capped";
    PerfMode::Set(false, "settings");
    EXPECT_EQ(pipeline,
              (RenderSettings{.renderScale = 0.8f, .msaaSamples = 4, .hdr = true, .shadowDistance = 50}));
    EXPECT_EQ(QualitySettings::globalTextureMipmapLimit, 0);
    EXPECT_EQ(Application::targetFrameRate, 120);
    EXPECT_EQ(log.lines.back().text, "PERF lite=off (settings)  gpu null  scale 0.80  fps cap 120");

    PerfMode::Reset();
    pipeline.renderScale = 0.5f;
    PerfMode::Set(true, "small");
    EXPECT_FLOAT_EQ(pipeline.renderScale, 0.5f) << "a smaller scale stays";

    // Without a pipeline only the mip limit and the frame cap change.
    PerfMode::Reset();
    RenderSettings::UsePipeline(nullptr);
    PerfMode::Set(true, "no pipeline");
    EXPECT_EQ(QualitySettings::globalTextureMipmapLimit, 1);
    EXPECT_EQ(log.lines.back().text, "PERF lite=ON (no pipeline)  gpu null  scale 0.00  fps cap 60");
}

TEST_F(PerfModeTest, ASettingsSaveNeverUndoesAQualitySwitch) {
    PerfMode::Boot(); // hands lite mode's decision to every settings apply
    const int mobile = QualitySettings::Find("Mobile");
    // A copy taken before the first save, so capping the live level cannot change what the results
    // are compared with.
    const RenderSettings mobileValues = QualitySettings::Levels()[mobile].render;
    GameSettings::D().lite = 1;
    GameSettings::Save(); // lite on over the start level
    GameSettings::D().quality = mobile;
    GameSettings::Save();
    EXPECT_EQ(QualitySettings::Current(), mobile);
    EXPECT_FLOAT_EQ(RenderSettings::Pipeline()->renderScale,
                    std::min(mobileValues.renderScale, PerfMode::LiteScale));
    // Lite went on at the start level and the level changed under it, so values kept from that
    // first switch would be the wrong ones to put back.
    GameSettings::D().lite = 0;
    GameSettings::Save();
    EXPECT_EQ(*RenderSettings::Pipeline(), mobileValues) << "lite off gives the new level's values back";
}

// A second Boot must not hook the quit event again, and a second quit must find nothing left to
// restore; the single log line shows both.
TEST_F(PerfModeTest, RestoreRunsOnceAtQuit) {
    PerfMode::Boot();
    PerfMode::Boot();
    PerfMode::Set(true, "settings");
    LogCapture log;
    Application::RaiseQuitting();
    Application::RaiseQuitting();
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].text, "PERF lite=off (quit)  gpu null  scale 1.00  fps cap 60");
    EXPECT_EQ(*RenderSettings::Pipeline(), RenderSettings{});
}

// The first row switches lite on and stores it as 1. Each later row breaks one condition: the
// player chose off, a lab run is active, or the frame rate is high enough.
TEST_F(PerfModeTest, ProbeSwitchesLiteOnAfterASlowStart) {
    struct Case {
        const char* label;
        float fps;
        int lite;
        bool lab;
        bool liteAfter;
        int storedLite;
    } cases[] = {
        {"slow, automatic", 38, -1, false, true, 1},
        {"slow, lite off by choice", 38, 0, false, false, 0},
        {"slow, during a lab run", 38, -1, true, false, -1},
        {"fast enough", 45, -1, false, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Shut down ahead of Fresh so that Ensure gives this row a new probe; the last row's probe
        // is done and measures no more.
        SceneManager::Shutdown();
        Fresh();
        GameSettings::D().lite = c.lite;
        GameSettings::Save();
        GameFlow::LabRunning = [&] { return c.lab; };
        PerfProbe* probe = PerfProbe::Ensure();
        EXPECT_EQ(PerfProbe::Ensure(), probe);
        PerfMode::Decide();
        // Menus and countdown before play do not count, however slow.
        for (int i = 0; i < 100; ++i)
            probe->Sample(false, 0.5f);
        LogCapture log;
        const float dt = 1.0f / c.fps;
        while (!probe->Done())
            probe->Sample(true, dt);
        EXPECT_NEAR(probe->AvgFps(), c.fps, 0.01f);
        EXPECT_EQ(log.lines.front().text,
                  fmt::format("PERF probe: {:.1f} FPS over the first 5.0 s (lite off)", c.fps));
        EXPECT_EQ(PerfMode::Lite, c.liteAfter);
        Prefs::Reload();
        EXPECT_EQ(GameSettings::Load().lite, c.storedLite);
        if (c.liteAfter) {
            EXPECT_EQ(PerfMode::Why, "probe 38 FPS");
        }
        // If the probe still counted, this one-second frame would drag an average of 38 down to
        // about 31.8, which is 191 frames over 6 s.
        probe->Sample(true, 1.0f);
        EXPECT_NEAR(probe->AvgFps(), c.fps, 0.01f) << "measures once";
    }
}

TEST_F(PerfModeTest, ProbeFollowsTheMatchPhaseFrameByFrame) {
    SceneManager::CreateScene("Arena");
    bool playing = false;
    int asked = 0;
    PerfProbe::MatchPlaying = [&] {
        ++asked;
        return playing;
    };
    PerfProbe* probe = PerfProbe::Ensure();
    Frames(600, 1.0 / 30); // 20 s of countdown and goals
    EXPECT_FALSE(probe->Done());
    playing = true;
    // 149 frames last 4.97 s, just short of the 5 s window, and two more make 5.03 s. Stepping
    // past frame 150 keeps rounding in the summed times from deciding the result.
    Frames(149, 1.0 / 30);
    EXPECT_FALSE(probe->Done());
    Frames(2, 1.0 / 30);
    EXPECT_TRUE(probe->Done());
    EXPECT_TRUE(PerfMode::Lite);
    EXPECT_EQ(GameSettings::D().lite, 1);
    const int askedWhileMeasuring = asked;
    Frames(60, 1.0 / 30);
    EXPECT_EQ(asked, askedWhileMeasuring) << "a finished probe no longer looks for the match";
}
