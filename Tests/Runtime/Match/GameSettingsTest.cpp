/*
 * Checks the player's settings from the stored JSON text to their effect on the engine. Load turns
 * the text under one Prefs key into a Data value, migrating older records and replacing what it
 * can't use, while D() hands out the one shared record that callers edit in place. Save stores
 * that record, applies it and raises Changed; ApplyLive raises Changed without storing. Tests that
 * must prove something reached the disk call Prefs::Reload before reading it back, and those that
 * need the shared record read afresh call Unload too.
 */
#include "Runtime/Match/GameSettings.h"

#include "Engine/Prefs/Prefs.h"
#include "Tests/Runtime/Match/ServiceTest.h"

#include <nlohmann/json.hpp>

namespace {
using Data = GameSettings::Data;

class GameSettingsTest : public ServiceTest {
protected:
    // Puts raw text under the settings key and reads it back, going round Save, so that a test can
    // feed in records that Save would not write, such as old versions or broken JSON.
    static Data LoadStored(const std::string& text) {
        Prefs::SetString(GameSettings::Key, text);
        return GameSettings::Load();
    }
};

/// A record with every field away from its default.
Data Unusual() {
    // The version stays at its default of 4, since an older number would make Load migrate the
    // record and put 110 in place of the fov of 87.5. The other values must be ones that Load
    // accepts, because a refused one comes back as its default and the round trip fails. A new
    // settings field needs a line here, or the save and load test can't notice that it is lost.
    Data r;
    r.fov = 87.5f;
    r.camDistance = 4.7f;
    r.camHeight = 2.05f;
    r.camStiffness = 0.9f;
    r.ballCamDefault = false;
    r.closeCam = true;
    r.steerSensitivity = 1.3f;
    r.deadzone = 0.21f;
    r.responseCurve = 0.1f;
    r.steerSmoothing = 0.33f;
    r.speedSteering = 0.77f;
    r.counterSteer = 0.6f;
    r.carId = "brisko";
    r.ballId = "ball02";
    r.invertPitch = true;
    r.autoGas = true;
    r.leftHanded = true;
    r.controlsSize = 1.25f;
    r.controlsOpacity = 0.3f;
    r.showTouch = false;
    r.vibration = false;
    r.quality = 0;
    r.targetFps = 120;
    r.lite = 1;
    r.master = 0.4f;
    r.sfx = 0.25f;
    r.music = 0.1f;
    return r;
}
} // namespace

TEST_F(GameSettingsTest, NothingStoredGivesTheDefaultsAndBootWritesNothing) {
    // Starting the game must not create a record, so both the key and the prefs file are still
    // absent after Boot.
    LogCapture log;
    const Data r = GameSettings::Load();
    EXPECT_EQ(r, Data{});
    EXPECT_EQ(r.version, 4);
    GameSettings::Boot();
    EXPECT_EQ(GameSettings::D(), Data{});
    EXPECT_FALSE(Prefs::HasKey(GameSettings::Key));
    EXPECT_FALSE(std::filesystem::exists(Prefs::FilePath()));
    EXPECT_EQ(log.Count(LogLevel::Warning), 0);
}

TEST_F(GameSettingsTest, StoredJsonHasEveryFieldInOrderWithShortNumbers) {
    // The whole text is compared, so a renamed, moved or added field fails here. Short numbers
    // means that a float is written as 0.08 and not as the longer digits it has once widened to
    // double, 0.0799999982.
    EXPECT_EQ(
        GameSettings::ToJson(Data{}),
        R"({"fov":110.0,"camDistance":3.9,"camHeight":1.45,"camStiffness":0.375,"ballCamDefault":true,)"
        R"("closeCam":false,"steerSensitivity":1.0,"deadzone":0.08,"responseCurve":0.45,)"
        R"("steerSmoothing":0.5,"speedSteering":0.5,"counterSteer":0.0,"version":4,"carId":"madar",)"
        R"("ballId":"ball01","invertPitch":false,"autoGas":false,"leftHanded":false,"controlsSize":1.0,)"
        R"("controlsOpacity":0.55,"showTouch":true,"vibration":true,"quality":-1,"targetFps":60,"lite":-1,)"
        R"("master":1.0,"sfx":1.0,"music":0.7})");
}

TEST_F(GameSettingsTest, AFullRecordSurvivesSaveAndLoad) {
    GameSettings::D() = Unusual();
    GameSettings::Save();
    Prefs::Reload(); // the next run reads the file
    // Without this, D() would return the record assigned above and say nothing about what was
    // stored.
    GameSettings::Unload();
    EXPECT_EQ(GameSettings::Load(), Unusual());
    EXPECT_EQ(GameSettings::D(), Unusual());
}

// Records below version 4 get a fov of 110 whatever they held. A dead zone of exactly 0.12 becomes
// 0.08 in version 1, but 0.2 was a choice and stays, as does 0.12 in version 2. A record without a
// version is treated like version 1, and a newer one keeps its values but is reported as version
// 4.
TEST_F(GameSettingsTest, OlderRecordsAreMigratedToVersion4) {
    // Unknown car or ball ids fall back to the defaults without a warning. A member of the wrong
    // type is harsher: it drops the whole record, so a numeric showTouch also costs the stored fov
    // of 80 and gives 110.
    struct Case {
        const char* label;
        const char* stored;
        float fov, deadzone;
        const char *car, *ball;
        int warnings;
    } cases[] = {
        {"v1 old dead zone", R"({"fov":95,"deadzone":0.12,"version":1})", 110, 0.08f, "madar", "ball01", 0},
        {"v1 chosen dead zone", R"({"fov":95,"deadzone":0.2,"version":1})", 110, 0.2f, "madar", "ball01", 0},
        {"v2 keeps 0.12", R"({"deadzone":0.12,"version":2})", 110, 0.12f, "madar", "ball01", 0},
        {"v3 fov", R"({"fov":95,"version":3})", 110, 0.08f, "madar", "ball01", 0},
        {"v4 fov", R"({"fov":95,"version":4})", 95, 0.08f, "madar", "ball01", 0},
        {"no version", R"({"fov":95,"deadzone":0.12})", 110, 0.08f, "madar", "ball01", 0},
        {"newer version", R"({"fov":95,"version":99})", 95, 0.08f, "madar", "ball01", 0},
        {"v2 save (no garage)", R"({"fov":95,"deadzone":0.08,"version":2})", 110, 0.08f, "madar", "ball01",
         0},
        {"unknown ids", R"({"version":3,"carId":"octane","ballId":"x"})", 110, 0.08f, "madar", "ball01", 0},
        {"Nasl + BALL 02", R"({"version":3,"carId":"nasl","ballId":"ball02"})", 110, 0.08f, "nasl", "ball02",
         0},
        {"v3 brisko", R"({"version":3,"fov":95,"carId":"brisko"})", 110, 0.08f, "brisko", "ball01", 0},
        {"ids are exact", R"({"version":4,"carId":"Madar ","ballId":"BALL02"})", 110, 0.08f, "madar",
         "ball01", 0},
        {"unknown and missing members", R"({"version":4,"fov":80,"bogus":[1,2],"nested":{"fov":60}})", 80,
         0.08f, "madar", "ball01", 0},
        {"garbage", "this is not json", 110, 0.08f, "madar", "ball01", 1},
        {"truncated", R"({"version":4,"fov":8)", 110, 0.08f, "madar", "ball01", 1},
        {"not an object", R"([{"fov":80}])", 110, 0.08f, "madar", "ball01", 1},
        {"string where a number belongs", R"({"version":4,"fov":"wide"})", 110, 0.08f, "madar", "ball01", 1},
        {"number where a flag belongs", R"({"version":4,"fov":80,"showTouch":1})", 110, 0.08f, "madar",
         "ball01", 1},
        {"fraction where a whole number belongs", R"({"version":4,"fov":80,"targetFps":59.5})", 110, 0.08f,
         "madar", "ball01", 1},
        {"null member", R"({"version":4,"carId":null})", 110, 0.08f, "madar", "ball01", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LogCapture log;
        const Data r = LoadStored(c.stored);
        EXPECT_EQ(r.version, 4);
        EXPECT_FLOAT_EQ(r.fov, c.fov);
        EXPECT_FLOAT_EQ(r.deadzone, c.deadzone);
        EXPECT_EQ(r.carId, c.car);
        EXPECT_EQ(r.ballId, c.ball);
        EXPECT_EQ(log.Count(LogLevel::Warning), c.warnings);
        // The columns above cover just five fields, so the full comparison makes sure that no part
        // of a rejected record slips through.
        if (c.warnings) {
            EXPECT_EQ(r, Data{}) << "an unreadable record gives the whole default record";
        }
    }
    // The type check looks at the value and not the spelling: 120.0 is accepted, while 59.5 in the
    // table above is refused.
    EXPECT_EQ(LoadStored(R"({"version":4,"targetFps":120.0})").targetFps, 120)
        << "a whole float is a whole number";
    LogCapture log;
    // Adding the NUL to a std::string keeps it and the text after it. Code that treated the text
    // as a C string would stop there and wrongly accept the first object with its fov of 80.
    EXPECT_EQ(LoadStored(std::string(R"({"version":4,"fov":80})") + '\0' + R"({"fov":60})"), Data{})
        << "what follows a NUL is not ignored";
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
}

TEST_F(GameSettingsTest, StoredValuesTheGameCanUseAreKeptAndOnlyBrokenOnesRefused) {
    // For refused rows, expected is the field's default. The limits differ by field: a negative
    // camHeight is usable but a camDistance of 0 is not, and quality may be 7, above the local
    // levels, but not -5.
    struct Case {
        const char* field;
        double stored, expected;
        bool refused;
    } cases[] = {
        // Past the menu's ends but usable: kept, and limited where they are used.
        {"fov", 120, 120, false},
        {"fov", 60, 60, false},
        {"camDistance", 50, 50, false},
        {"camHeight", -0.5, -0.5, false},
        {"steerSensitivity", 3, 3, false},
        {"deadzone", 0.95, 0.95, false},
        {"controlsSize", 3, 3, false},
        {"targetFps", 144, 144, false},
        {"targetFps", 15, 15, false},
        {"quality", 7, 7, false},
        {"quality", -1, -1, false},
        // What no setting could mean: the default, with one warning.
        {"fov", 0, 110, true},
        {"fov", 200, 110, true},
        {"camDistance", 0, 3.9, true},
        {"camDistance", -1, 3.9, true},
        {"steerSensitivity", 0, 1, true},
        {"controlsSize", -1, 1, true},
        {"responseCurve", 4, 0.45, true},
        {"deadzone", -0.3, 0.08, true},
        {"steerSmoothing", 1e300, 0.5, true},
        {"camStiffness", 1.5, 0.375, true},
        {"speedSteering", -0.1, 0.5, true},
        {"counterSteer", 2, 0, true},
        {"controlsOpacity", 5, 0.55, true},
        {"master", -1, 1, true},
        {"sfx", 2, 1, true},
        {"music", -1, 0.7, true},
        {"targetFps", 0, 60, true},
        {"targetFps", -30, 60, true},
        {"quality", -5, -1, true},
        {"lite", 2, -1, true},
        {"lite", -2, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("{} = {}", c.field, c.stored));
        LogCapture log;
        // The doubled braces come out of fmt as single ones. Version 4 keeps migration out of the
        // way, as an older record would have its fov replaced by 110 and hide the result.
        const Data r = LoadStored(fmt::format(R"({{"version":4,"{}":{}}})", c.field, c.stored));
        const auto json = nlohmann::json::parse(GameSettings::ToJson(r));
        // Going through JSON lets the table pick fields by name. The fields are floats, so the
        // tolerance grows with the value: 1e-6 up to 1, but 1.2e-4 for 120.
        EXPECT_NEAR(json[c.field].get<double>(), c.expected, 1e-6 * std::max(1.0, std::abs(c.expected)));
        EXPECT_EQ(log.Count(LogLevel::Warning), c.refused ? 1 : 0);
    }
    // A level of another device is kept through a save, and this device runs automatic meanwhile.
    Prefs::SetString(GameSettings::Key, R"({"version":4,"quality":7,"targetFps":144})");
    GameSettings::Unload();
    // With no record in memory, Save has to read the stored one first. Starting from defaults
    // instead would overwrite the 7 with -1.
    GameSettings::Save();
    Prefs::Reload();
    EXPECT_EQ(GameSettings::Load().quality, 7);
    EXPECT_EQ(Application::targetFrameRate, 144);
}

TEST_F(GameSettingsTest, ResetKeepsTheEquippedCarAndBallAndSaves) {
    GameSettings::D() = Unusual();
    // Holds the address so that the reset can be shown to write into the existing record and not
    // to replace it.
    const Data* record = &GameSettings::D();
    int changed = 0;
    GameSettings::Changed.Subscribe([&] { ++changed; });
    GameSettings::ResetToDefaults();
    Data expected;
    expected.carId = "brisko";
    expected.ballId = "ball02";
    EXPECT_EQ(GameSettings::D(), expected);
    EXPECT_EQ(&GameSettings::D(), record) << "the same record object, so readers never dangle";
    // Load reads the stored text, so this shows that the reset was also saved.
    EXPECT_EQ(GameSettings::Load(), expected);
    EXPECT_EQ(changed, 1);
}

TEST_F(GameSettingsTest, SaveAndApplyLiveRaiseChangedButOnlySaveStores) {
    int changed = 0;
    GameSettings::Changed.Subscribe([&] { ++changed; });
    GameSettings::D().fov = 80;
    // Meant for changes that should be seen at once, before they are stored: listeners are told,
    // yet neither the key nor the file appears.
    GameSettings::ApplyLive();
    EXPECT_EQ(changed, 1);
    EXPECT_FALSE(Prefs::HasKey(GameSettings::Key));
    EXPECT_FALSE(std::filesystem::exists(Prefs::FilePath()));
    GameSettings::Save();
    EXPECT_EQ(changed, 2);
    Prefs::Reload();
    EXPECT_FLOAT_EQ(GameSettings::Load().fov, 80);
}

TEST_F(GameSettingsTest, BootKeepsARecordThatWasReadEarlier) {
    Prefs::SetString(GameSettings::Key, R"({"version":4,"fov":95})");
    Data& early = GameSettings::D(); // a creation hook of the first scene reads the settings
    early.leftHanded = true;
    // Boot must not read the store again, because that would bring leftHanded back to false. The
    // fov of 95 shows that the first D() did read it.
    GameSettings::Boot();
    EXPECT_EQ(&GameSettings::D(), &early);
    EXPECT_TRUE(GameSettings::D().leftHanded) << "a write made before Boot is not lost";
    EXPECT_FLOAT_EQ(GameSettings::D().fov, 95);
}

TEST_F(GameSettingsTest, AnUnreadableStoredRecordIsKeptWhenASaveReplacesIt) {
    Prefs::SetString(GameSettings::Key, "{\"fov\": oops");
    LogCapture log;
    EXPECT_EQ(GameSettings::D(), Data{});
    // The store still holds the broken text at this point, and Save copies it to BadKey before
    // writing over it. By the second Save the stored text is readable, so BadKey keeps the first
    // copy.
    GameSettings::Save();
    EXPECT_EQ(Prefs::GetString(GameSettings::BadKey), "{\"fov\": oops");
    EXPECT_EQ(log.Count(LogLevel::Warning), 2) << "one when loading, one when keeping it";
    GameSettings::Save();
    EXPECT_EQ(Prefs::GetString(GameSettings::BadKey), "{\"fov\": oops")
        << "the good record is not copied there";
}

TEST_F(GameSettingsTest, ApplyChoosesTheQualityLevel) {
    const int mobile = QualitySettings::Find("Mobile");
    const int start = QualitySettings::Current();
    // A missing level would give a negative index, and if Mobile were already the starting level,
    // the phone and desktop rows would expect the same thing.
    ASSERT_GE(mobile, 0);
    ASSERT_NE(mobile, start);
    // A valid level is used on both platforms. Both -1 and 9, which is no level here, mean
    // automatic: a desktop stays at its starting level and a phone goes to Mobile.
    struct Case {
        int quality;
        bool phone;
        int expected;
    } cases[] = {
        {start, false, start}, {mobile, false, mobile}, {-1, false, start},   {9, false, start},
        {-1, true, mobile},    {9, true, mobile},       {start, true, start},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("quality {}, phone {}", c.quality, c.phone));
        // Needed for each case, since an automatic desktop row expects the starting level and
        // would otherwise find the one that the row before it chose.
        QualitySettings::Reset();
        RenderSettings::Reset();
        Application::isMobilePlatform = c.phone;
        GameSettings::D().quality = c.quality;
        GameSettings::Apply();
        EXPECT_EQ(QualitySettings::Current(), c.expected);
        EXPECT_EQ(*RenderSettings::Pipeline(), QualitySettings::Levels()[c.expected].render);
    }
}

TEST_F(GameSettingsTest, ApplySetsFrameRateAndMasterVolume) {
    // Starts at a value that is no volume, so a callback that is not called can't pass.
    float volume = -1;
    GameSettings::SetMasterVolume = [&](float v) { volume = v; };
    GameSettings::D().targetFps = 30;
    GameSettings::D().master = 0.4f;
    GameSettings::Apply();
    EXPECT_EQ(Application::targetFrameRate, 30);
    EXPECT_FLOAT_EQ(volume, 0.4f);
}

// The bot drives brisko unless the player does, and then it gets madar, so the two differ. Empty
// and unknown ids also give brisko.
TEST(Cosmetics, BotCarFor) {
    EXPECT_EQ(Cosmetics::BotCarFor("brisko"), "madar");
    for (const char* id : {"madar", "nasl", "", "unknown"})
        EXPECT_EQ(Cosmetics::BotCarFor(id), "brisko") << id;
}
