#pragma once
#include <filesystem>
#include <string>

/// The preferences store: string values by key, kept in one JSON file in the data folder
/// (Application::PersistentDataPath). The file is read on first use; Save writes it atomically
/// (temporary file, flush, rename), so a crash mid-write leaves the previous file whole; temporary
/// files of saves killed halfway are removed on the next load. A file whose bytes are not a store
/// (bad JSON, bytes after the value, larger than MaxFileBytes) is kept aside under a new name, with one
/// warning, and the store starts empty. A file that cannot be opened or read (permissions) stays where
/// it is, untouched: the store starts empty for the run and Save leaves the file alone.
/// Main thread use is the rule; every call is still safe from any thread.
class Prefs {
public:
    static constexpr const char* FileName = "prefs.json";
    /// Largest store file read (bytes); the settings record needs about a kilobyte.
    static constexpr size_t MaxFileBytes = 1 << 20;

    static std::string GetString(const std::string& key, const std::string& fallback = "");
    static void SetString(const std::string& key, const std::string& value);
    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    /// Writes the store out when it changed. False, with a warning, when the write failed; the
    /// previous file is then untouched and the next Save tries again. Also false, warning once, while
    /// an unreadable file is left alone.
    static bool Save();

    /// The store's file in the current data folder.
    static std::filesystem::path FilePath();
    /// Forgets the values in memory without saving; the next call reads the file again. A change of
    /// data folder does the same by itself.
    static void Reload();
};
