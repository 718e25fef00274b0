#pragma once
#include "Engine/Core/Event.h"
#include "Runtime/Match/Cosmetics.h"

#include <functional>
#include <string>

/// Holds the player's settings, readable anywhere as D. It loads them from the preferences store
/// (fixing bad values and migrating old versions), writes them back as JSON, pushes the engine-side
/// values (frame rate, quality level, master volume) to the engine and raises Changed on a change.
class GameSettings {
public:
    /// All user settings; the JSON keys are written in the order the fields are declared here.
    struct Data {
        /// horizontal camera field of view (degrees)
        float fov = 110.0f;
        /// chase distance behind the car (m)
        float camDistance = 3.9f;
        /// chase height above the car (m)
        float camHeight = 1.45f;
        /// camera follow stiffness, 0..1
        float camStiffness = 0.375f;
        bool ballCamDefault = true;
        bool closeCam = false;
        /// stick steering gain
        float steerSensitivity = 1.0f;
        /// radial stick dead zone (share of full deflection)
        float deadzone = 0.08f;
        /// cubic share of the stick response, 0..1
        float responseCurve = 0.45f;
        /// steering filter smoothing, 0..1
        float steerSmoothing = 0.5f;
        /// extra response curve at speed, 0..1
        float speedSteering = 0.5f;
        /// counter-steer help, 0 = off
        float counterSteer = 0.0f;
        int version = 4;
        std::string carId = Cosmetics::DefaultCar;
        std::string ballId = Cosmetics::DefaultBall;
        bool invertPitch = false;
        bool autoGas = false;
        bool leftHanded = false;
        /// touch controls scale
        float controlsSize = 1.0f;
        /// touch controls opacity, 0..1
        float controlsOpacity = 0.55f;
        bool showTouch = true;
        bool vibration = true;
        /// engine quality level index; -1 automatic
        int quality = -1;
        /// frame-rate target (frames/s)
        int targetFps = 60;
        /// lite mode choice: 1 forces it, 0 disables it, -1 lets the device decide
        int lite = -1;
        /// output volumes, 0..1
        float master = 1.0f;
        float sfx = 1.0f;
        float music = 0.7f;

        bool operator==(const Data&) const = default;
    };

    /// The preferences key of the stored record.
    static constexpr const char* Key = "Vorbund.Settings";
    /// An unreadable stored record is copied here before a save replaces it.
    static constexpr const char* BadKey = "Vorbund.Settings.bad";
    static constexpr int CurrentVersion = 4;

    /// The current record, loaded on first use. Always the same object: a reset assigns it anew, so a
    /// reference to it never dangles.
    static Data& D();
    /// Reads, repairs and migrates the stored record; does not touch D.
    static Data Load();
    /// Stores D, writes the store to disk, applies it and raises Changed.
    static void Save();
    /// Frame-rate target, quality level and master volume from D, then the Applied hook (lite mode's
    /// decision, which reads the record).
    static void Apply();
    /// Apply and Changed without saving (live preview while a control moves).
    static void ApplyLive();
    /// Defaults everywhere except the equipped car and ball, then Save.
    static void ResetToDefaults();
    /// Start-up hook after the first scene: loads D unless a read has loaded it already, then applies.
    static void Boot();

    static inline Event<> Changed;

    /// The record as the stored JSON text: one compact object, members in field order.
    static std::string ToJson(const Data& d);
    /// Overwrites the members of d that text holds and ignores unknown ones. A text that is not a JSON
    /// object, or a member of the wrong type, leaves d untouched and returns false with the reason.
    static bool FromJson(const std::string& text, Data& d, std::string* why = nullptr);
    /// Replaces by its default every value that would break the game (a number that is not finite, a
    /// size at or below zero, a share outside 0..1, a choice no setting has), one warning each. Values
    /// outside the menu's ranges that the game can use stay.
    static void Check(Data& d);

    /// Passes the master volume (0..1) to the audio output; Apply skips it while unset.
    static inline std::function<void(float)> SetMasterVolume;
    /// Runs at the end of every Apply. Lite mode's start-up hook (PerfMode.Boot, in the game's start-up
    /// list) sets it, so that the record decides lite mode.
    static inline std::function<void()> Applied;

    /// Forgets the record and the listeners; the next read of D loads again (tests).
    static void Unload();
};
