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

/// What a stored float may be; anything else no setting could mean, and the default is used instead.
enum class Kind {
    /// any finite number: used as it is, and where it matters limited at use
    Any,
    /// a share, 0..1: outside it the maths behind the setting turns round (a response curve of 3
    /// reverses the steer)
    Share,
    /// a size, a distance or a gain: above zero
    Positive,
    /// an angle of view: above 0 and below 180 degrees
    ViewAngle,
};

struct FloatCheck {
    float Data::*member;
    const char* name;
    Kind kind;
};

/// Every float of the record. Values past the menu's slider ends are kept: another build, a lab run
/// or a hand-edited record may hold them, and the game copes with them.
const FloatCheck FloatChecks[] = {
    {&Data::fov, "fov", Kind::ViewAngle},
    {&Data::camDistance, "camDistance", Kind::Positive},
    {&Data::camHeight, "camHeight", Kind::Any},
    {&Data::camStiffness, "camStiffness", Kind::Share},
    {&Data::steerSensitivity, "steerSensitivity", Kind::Positive},
    {&Data::deadzone, "deadzone", Kind::Share},
    {&Data::responseCurve, "responseCurve", Kind::Share},
    {&Data::steerSmoothing, "steerSmoothing", Kind::Share},
    {&Data::speedSteering, "speedSteering", Kind::Share},
    {&Data::counterSteer, "counterSteer", Kind::Share},
    {&Data::controlsSize, "controlsSize", Kind::Positive},
    {&Data::controlsOpacity, "controlsOpacity", Kind::Share},
    {&Data::master, "master", Kind::Share},
    {&Data::sfx, "sfx", Kind::Share},
    {&Data::music, "music", Kind::Share},
};

bool Fits(float v, Kind kind) {
    if (!std::isfinite(v)) return false;
    switch (kind) {
    case Kind::Any:
        return true;
    case Kind::Share:
        return v >= 0.0f && v <= 1.0f;
    case Kind::Positive:
        return v > 0.0f;
    case Kind::ViewAngle:
        return v > 0.0f && v < 180.0f;
    }
    return false;
}

/// The current record; it lives here because a nested record's defaults are not complete inside
/// its enclosing class.
Data d;
bool loaded = false;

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

void WarnRefused(const char* name, double value, double now) {
    Log::Warningf("SETTINGS {} {} means nothing the game can use: using {}", name, value, now);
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

void GameSettings::Check(Data& r) {
    const Data defaults;
    for (const FloatCheck& f : FloatChecks) {
        const float v = r.*f.member;
        if (Fits(v, f.kind)) continue;
        r.*f.member = defaults.*f.member;
        WarnRefused(f.name, v, r.*f.member);
    }
    // A target above the usual steps is kept (a 144 Hz screen); none at all is no target.
    if (r.targetFps <= 0) {
        WarnRefused("targetFps", r.targetFps, defaults.targetFps);
        r.targetFps = defaults.targetFps;
    }
    // A level this device lacks may be one on another device: kept, and Apply treats it as automatic.
    if (r.quality < -1) {
        WarnRefused("quality", r.quality, defaults.quality);
        r.quality = defaults.quality;
    }
    if (r.lite < -1 || r.lite > 1) {
        WarnRefused("lite", r.lite, defaults.lite);
        r.lite = defaults.lite;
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
    Check(r);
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
