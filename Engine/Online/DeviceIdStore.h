#pragma once
#include "Engine/Online/OnlineResult.h"

#include <filesystem>
#include <optional>
#include <string>

/// The device's credential for the lobby service: a random id kept in a small file in the data folder,
/// one file per identity profile, so that two game processes on one machine can be two players. The
/// file is readable by its owner only, and the id never goes into a log whole.
class DeviceIdStore {
public:
    /// The profile of this process: the one set by SetProfile (the "--profile" launch option), else
    /// $VORBUND_PROFILE, else "default". Names are 1..32 of A-Z a-z 0-9 _ -.
    static std::string Profile();
    /// Sets the process's profile; an invalid name is refused with a warning. "" goes back to the
    /// environment or the default.
    static bool SetProfile(const std::string& name);
    static bool IsProfileName(const std::string& name);

    /// The store of the process's profile in the current data folder.
    DeviceIdStore();
    explicit DeviceIdStore(std::string profile);

    /// Makes the id when there is none: Success; DuplicateNotAllowed when one is kept already;
    /// StorageFailure when the file cannot be written.
    OnlineResult Create(const std::string& deviceModel);
    /// Forgets the id; Success, or NotFound when there was none.
    OnlineResult Delete();
    /// The kept id; nothing when there is none or the file is not one of ours.
    std::optional<std::string> Read() const;

    std::filesystem::path FilePath() const;
    const std::string& ProfileName() const { return profile; }

private:
    std::string profile;
};
