#include "Runtime/Match/GameSettings.h"

#include "Engine/Core/Application.h"
#include "Engine/Core/Log.h"
#include "Engine/Prefs/Prefs.h"
#include "Engine/Render/QualitySettings.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <variant>

namespace {
using Data = GameSettings::Data;
using Member = std::variant<float Data::*, int Data::*, bool Data::*, std::string Data::*>;

struct Field {
    const char* name;
    Member member;
};

/// Every field of the record, in the order of the stored JSON.
const Field Fields[] = {
    {"fov", &Data::fov},
    {"camDistance", &Data::camDistance},
    {"camHeight", &Data::camHeight},
    {"camStiffness", &Data::camStiffness},
    {"ballCamDefault", &Data::ballCamDefault},
    {"closeCam", &Data::closeCam},
    {"steerSensitivity", &Data::steerSensitivity},
    {"deadzone", &Data::deadzone},
    {"responseCurve", &Data::responseCurve},
    {"steerSmoothing", &Data::steerSmoothing},
    {"speedSteering", &Data::speedSteering},
    {"counterSteer", &Data::counterSteer},
    {"version", &Data::version},
    {"carId", &Data::carId},
    {"ballId", &Data::ballId},
    {"invertPitch", &Data::invertPitch},
    {"autoGas", &Data::autoGas},
    {"leftHanded", &Data::leftHanded},
    {"controlsSize", &Data::controlsSize},
    {"controlsOpacity", &Data::controlsOpacity},
    {"showTouch", &Data::showTouch},
    {"vibration", &Data::vibration},
    {"quality", &Data::quality},
    {"targetFps", &Data::targetFps},
    {"lite", &Data::lite},
    {"master", &Data::master},
    {"sfx", &Data::sfx},
    {"music", &Data::music},
};

struct FloatRange {
    float Data::*member;
    const char* name;
    float min, max;
};

/// The ranges of the settings menu's sliders; the volumes without a slider share theirs.
const FloatRange FloatRanges[] = {
    {&Data::fov, "fov", 60.0f, 110.0f},
    {&Data::camDistance, "camDistance", 2.5f, 5.5f},
    {&Data::camHeight, "camHeight", 0.8f, 2.4f},
    {&Data::camStiffness, "camStiffness", 0.0f, 1.0f},
    {&Data::steerSensitivity, "steerSensitivity", 0.5f, 2.0f},
    {&Data::deadzone, "deadzone", 0.0f, 0.4f},
    {&Data::responseCurve, "responseCurve", 0.0f, 1.0f},
    {&Data::steerSmoothing, "steerSmoothing", 0.0f, 1.0f},
    {&Data::speedSteering, "speedSteering", 0.0f, 1.0f},
    {&Data::counterSteer, "counterSteer", 0.0f, 1.0f},
    {&Data::controlsSize, "controlsSize", 0.7f, 1.4f},
    {&Data::controlsOpacity, "controlsOpacity", 0.15f, 1.0f},
    {&Data::master, "master", 0.0f, 1.0f},
    {&Data::sfx, "sfx", 0.0f, 1.0f},
    {&Data::music, "music", 0.0f, 1.0f},
};
/// The current record; it lives here because a nested record's defaults are not complete inside
/// its enclosing class.
Data d;
bool loaded = false;

/// The frame-rate stepper's lowest and highest choice (frames/s).
constexpr int MinFps = 30, MaxFps = 120;

/// The float as the double of its shortest text, so that 3.9f is written "3.9" and reads back as 3.9f.
double Shortest(float f) {
    char buf[32];
    const auto text = std::to_chars(buf, buf + sizeof buf, f);
    double out = f;
    std::from_chars(buf, text.ptr, out);
    return out;
}

bool NearlyEqual(float a, float b) {
    return std::fabs(a - b) <= 1e-6f * std::max(std::fabs(a), std::fabs(b));
}

/// Reads one member into the record; false with the reason when it has the wrong type.
bool ReadMember(const nlohmann::json& v, Data& r, const Member& member, std::string& why) {
    return std::visit(
        [&](auto m) {
            using T = std::remove_cvref_t<decltype(r.*m)>;
            if constexpr (std::is_same_v<T, float>) {
                if (!v.is_number()) return why = "not a number", false;
                // Out-of-range doubles are capped first: converting them to float is undefined.
                const double x = std::clamp(v.get<double>(), -double(std::numeric_limits<float>::max()),
                                            double(std::numeric_limits<float>::max()));
                r.*m = static_cast<float>(x);
            } else if constexpr (std::is_same_v<T, int>) {
                if (!v.is_number()) return why = "not a number", false;
                const double x = v.get<double>();
                if (x != std::floor(x) || x < std::numeric_limits<int>::min() ||
                    x > std::numeric_limits<int>::max())
                    return why = "not a whole number", false;
                r.*m = v.is_number_float() ? static_cast<int>(x) : v.get<int>();
            } else if constexpr (std::is_same_v<T, bool>) {
                if (!v.is_boolean()) return why = "not true or false", false;
                r.*m = v.get<bool>();
            } else {
                if (!v.is_string()) return why = "not a string", false;
                r.*m = v.get<std::string>();
            }
            return true;
        },
        member);
}

void WarnRange(const char* name, double value, double min, double max, double now) {
    Log::Warningf("SETTINGS {} {} is outside {}..{}: using {}", name, value, min, max, now);
}
} // namespace

std::string GameSettings::ToJson(const Data& r) {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    for (const Field& f : Fields)
        std::visit(
            [&](auto m) {
                if constexpr (std::is_same_v<std::remove_cvref_t<decltype(r.*m)>, float>)
                    json[f.name] = Shortest(r.*m);
                else
                    json[f.name] = r.*m;
            },
            f.member);
    return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool GameSettings::FromJson(const std::string& text, Data& out, std::string* why) {
    std::string reason;
    const auto json = nlohmann::json::parse(text, nullptr, false);
    Data r = out;
    bool ok = true;
    // The JSON reader stops at a NUL: what follows it would pass unseen.
    if (json.is_discarded() || text.find('\0') != std::string::npos) {
        reason = "not valid JSON";
        ok = false;
    } else if (!json.is_object()) {
        reason = "not a JSON object";
        ok = false;
    } else {
        for (const Field& f : Fields) {
            auto it = json.find(f.name);
            if (it == json.end()) continue;
            if (!ReadMember(*it, r, f.member, reason)) {
                reason = fmt::format("{} is {}", f.name, reason);
                ok = false;
                break;
            }
        }
    }
    if (ok) out = std::move(r);
    if (why) *why = reason;
    return ok;
}

void GameSettings::Clamp(Data& r) {
    for (const FloatRange& f : FloatRanges) {
        const float v = r.*f.member;
        const float c = std::clamp(v, f.min, f.max);
        if (c == v) continue;
        r.*f.member = c;
        WarnRange(f.name, v, f.min, f.max, c);
    }
    if (const int v = r.targetFps; v < MinFps || v > MaxFps) {
        r.targetFps = std::clamp(v, MinFps, MaxFps);
        WarnRange("targetFps", v, MinFps, MaxFps, r.targetFps);
    }
    // Out-of-range choices mean the automatic choice.
    const Data defaults;
    if (const int v = r.quality; v < -1 || v >= QualitySettings::Count()) {
        r.quality = defaults.quality;
        WarnRange("quality", v, -1, QualitySettings::Count() - 1, r.quality);
    }
    if (const int v = r.lite; v < -1 || v > 1) {
        r.lite = defaults.lite;
        WarnRange("lite", v, -1, 1, r.lite);
    }
}

GameSettings::Data GameSettings::Load() {
    Data r;
    const std::string stored = Prefs::GetString(Key);
    if (!stored.empty()) {
        // A stored record without a version counts as version 0.
        Data read;
        read.version = 0;
        std::string why;
        if (FromJson(stored, read, &why))
            r = read;
        else
            Log::Warningf("SETTINGS the stored record is unreadable ({}): using the defaults", why);
    }
    if (r.version <= 1) {
        // The old default dead zone becomes the new one; chosen values stay.
        if (NearlyEqual(r.deadzone, 0.12f)) r.deadzone = 0.08f;
        r.version = 2;
    }
    if (std::ranges::find(Cosmetics::CarIds, r.carId) == Cosmetics::CarIds.end())
        r.carId = Cosmetics::DefaultCar;
    if (std::ranges::find(Cosmetics::BallIds, r.ballId) == Cosmetics::BallIds.end())
        r.ballId = Cosmetics::DefaultBall;
    if (r.version <= 3) r.fov = 110.0f;
    r.version = CurrentVersion;
    Clamp(r);
    return r;
}

GameSettings::Data& GameSettings::D() {
    if (!loaded) {
        d = Load();
        loaded = true;
    }
    return d;
}

void GameSettings::Save() {
    const Data& r = D();
    // Keep a record this build cannot read rather than overwrite it unseen.
    const std::string stored = Prefs::GetString(Key);
    Data probe;
    if (!stored.empty() && !FromJson(stored, probe)) {
        Prefs::SetString(BadKey, stored);
        Log::Warningf("SETTINGS the unreadable stored record is kept under {}", BadKey);
    }
    Prefs::SetString(Key, ToJson(r));
    Prefs::Save();
    Apply();
    Changed.Raise();
}

void GameSettings::Apply() {
    const Data& r = D();
    Application::targetFrameRate = r.targetFps;
    if (r.quality >= 0 && r.quality < QualitySettings::Count()) {
        QualitySettings::SetLevel(r.quality);
    } else if (Application::isMobilePlatform) {
        if (const int mobile = QualitySettings::Find("Mobile"); mobile >= 0)
            QualitySettings::SetLevel(mobile);
    }
    if (SetMasterVolume) SetMasterVolume(r.master);
    if (Applied) Applied();
}

void GameSettings::ApplyLive() {
    Apply();
    Changed.Raise();
}

void GameSettings::ResetToDefaults() {
    Data fresh;
    fresh.carId = D().carId;
    fresh.ballId = d.ballId;
    d = std::move(fresh);
    Save();
}

void GameSettings::Boot() {
    D();
    Apply();
}

void GameSettings::Unload() {
    d = Data{};
    loaded = false;
    Changed.Clear();
}
