/*
 * Checks a store of string settings kept as one JSON object in the data folder: what a save
 * writes, what a later start reads, and what becomes of files that are damaged, unreadable or left
 * over. The store is shared by the whole process. Prefs::Reload drops what is in memory, and the
 * file is read at the next access, so a test writes its file, reloads and then asks for a key. Two
 * tests fork a child, one to give up root rights and one to obtain the pid of an ended process.
 */
#include "Engine/Prefs/Prefs.h"
#include "Tests/TestSupport.h"

#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <fstream>
#include <functional>
#include <sstream>

namespace fs = std::filesystem;

namespace {
// Binary mode keeps the bytes as they are, which the byte for byte comparisons need. A file that
// cannot be opened reads as an empty string.
std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces the old content. The temporary stream closes at the end of the statement, so the text
// is in the file when the function returns.
void WriteText(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

class PrefsTest : public ::testing::Test {
protected:
    TempDataDir data;
    fs::path File() const { return data.path / Prefs::FileName; }
};
} // namespace

TEST_F(PrefsTest, ValuesSurviveASaveAndANewProcess) {
    // Quotes, braces, a line break and a two-byte UTF-8 character would break the file if the
    // value were not escaped properly.
    const std::string awkward = "{\"quoted\": \"yes\"}\nline two \xc3\xa9";
    Prefs::SetString("Vorbund.Settings", awkward);
    Prefs::SetString("other", "1");
    // A key set and deleted before the save must not reach the file.
    Prefs::DeleteKey("other");
    EXPECT_TRUE(Prefs::Save());
    Prefs::Reload(); // as a new process would
    EXPECT_EQ(Prefs::GetString("Vorbund.Settings"), awkward);
    EXPECT_FALSE(Prefs::HasKey("other"));
    EXPECT_EQ(Prefs::GetString("missing", "fallback"), "fallback");
    // Read with the JSON library directly, so that a writer and reader sharing one mistake cannot
    // confirm each other.
    const auto json = nlohmann::json::parse(ReadText(File()));
    EXPECT_EQ(json["Vorbund.Settings"], awkward);
    for (const auto& entry : fs::directory_iterator(data.path))
        EXPECT_EQ(entry.path().filename(), Prefs::FileName) << "no temporary file is left behind";
}

TEST_F(PrefsTest, NoFileMeansAnEmptyStoreWithoutWarnings) {
    LogCapture log;
    // This lookup makes the store load, and finding no file must count as normal.
    EXPECT_FALSE(Prefs::HasKey("Vorbund.Settings"));
    EXPECT_EQ(Prefs::GetString("Vorbund.Settings"), "");
    // With nothing to write, Save still reports success.
    EXPECT_TRUE(Prefs::Save());
    EXPECT_FALSE(fs::exists(File())) << "nothing changed, nothing written";
    EXPECT_EQ(log.Count(LogLevel::Warning), 0);
}

TEST_F(PrefsTest, BadFilesAreKeptAsideAndTheStoreStartsEmpty) {
    struct Case {
        const char* label;
        // A std::string rather than a char pointer, because one case holds a NUL in the middle
        // that would end a C string early.
        std::string text;
    } cases[] = {
        {"corrupt", "{this is not json"},
        {"truncated", R"({"Vorbund.Settings": "{\"fov\":9)"},
        {"empty", ""},
        {"array", R"(["Vorbund.Settings"])"},
        {"number value", R"({"Vorbund.Settings": 5})"},
        {"invalid UTF-8", "{\"k\": \"\xff\xfe\"}"},
        // Valid JSON, but no settings record needs a megabyte: reading it would cost every start.
        {"larger than the bound", "{\"k\": \"" + std::string(Prefs::MaxFileBytes, 'x') + "\"}"},
        {"bytes after a NUL", std::string("{\"Vorbund.Settings\": \"a\"}") + '\0' + "{\"more\": \"b\"}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Empties the folder first. A file put aside by the previous case would otherwise take the
        // name prefs.bad.json, and this one would go to a numbered name.
        for (const auto& entry : fs::directory_iterator(data.path))
            fs::remove_all(entry.path());
        WriteText(File(), c.text);
        Prefs::Reload();
        // Starts after Reload and still sees the warning, because the file is first read by the
        // lookup below.
        LogCapture log;
        EXPECT_EQ(Prefs::GetString("Vorbund.Settings", "default"), "default");
        EXPECT_EQ(log.Count(LogLevel::Warning), 1);
        EXPECT_FALSE(fs::exists(File()));
        const fs::path aside = data.path / "prefs.bad.json";
        ASSERT_TRUE(fs::exists(aside));
        EXPECT_EQ(ReadText(aside), c.text) << "kept byte for byte";
        // The store works on: a save writes a good file and leaves the bad one alone.
        Prefs::SetString("k", "v");
        EXPECT_TRUE(Prefs::Save());
        EXPECT_EQ(ReadText(aside), c.text);
        Prefs::Reload();
        EXPECT_EQ(Prefs::GetString("k"), "v");
        // Still one: neither the save nor reading the good file back may warn.
        EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    }
}

TEST_F(PrefsTest, ASecondBadFileDoesNotReplaceTheFirst) {
    WriteText(File(), "first");
    Prefs::Reload();
    // The answer does not matter; the call makes the store read the file and put it aside.
    Prefs::HasKey("x");
    WriteText(File(), "second");
    Prefs::Reload();
    Prefs::HasKey("x");
    EXPECT_EQ(ReadText(data.path / "prefs.bad.json"), "first");
    // The second file gets a number, so the first, which may hold the real settings, survives.
    EXPECT_EQ(ReadText(data.path / "prefs.bad-2.json"), "second");
}

TEST_F(PrefsTest, AFolderInPlaceOfTheFileIsKeptAside) {
    // The inner folder shows that the whole folder is moved with its content, not deleted or
    // replaced by an empty one.
    fs::create_directories(File() / "inside");
    LogCapture log;
    EXPECT_FALSE(Prefs::HasKey("k"));
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_TRUE(fs::is_directory(data.path / "prefs.bad.json" / "inside"));
    Prefs::SetString("k", "v");
    // Moving the folder away freed the name, so an ordinary file can be written there.
    EXPECT_TRUE(Prefs::Save());
}

TEST_F(PrefsTest, AFailedWriteLeavesThePreviousFileIntact) {
    Prefs::SetString("Vorbund.Settings", "old");
    ASSERT_TRUE(Prefs::Save());
    const std::string before = ReadText(File());

    // The temporary file cannot be made: a folder sits where it would go.
    const fs::path temp = data.path / fmt::format("{}.{}.tmp", Prefs::FileName, getpid());
    // The temporary name contains the pid, so the test can occupy it in advance. The inner folder
    // keeps it from being removed as an empty directory.
    fs::create_directories(temp / "blocker");
    Prefs::SetString("Vorbund.Settings", "new");
    LogCapture log;
    EXPECT_FALSE(Prefs::Save());
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_EQ(ReadText(File()), before);
    EXPECT_EQ(Prefs::GetString("Vorbund.Settings"), "new") << "the value stays in memory";

    // Once the way is clear, the next save writes what the failed one could not.
    fs::remove_all(temp);
    // No value was set since the failed save, so that save must have left the change marked as
    // unsaved. Otherwise this one would have nothing to write.
    EXPECT_TRUE(Prefs::Save());
    Prefs::Reload();
    EXPECT_EQ(Prefs::GetString("Vorbund.Settings"), "new");
}

TEST(PrefsDataFolder, EnvironmentChoosesTheFolder) {
    struct Case {
        // A null stands for a variable that is not set. The cases show the order: the program's
        // own variable as it is, then the XDG folder, then the home folder. An empty variable
        // counts as unset, and a relative XDG path is passed over.
        const char *dataDir, *xdg, *home;
        const char* expected;
    } cases[] = {
        {"/tmp/vb-data", "/xdg", "/home/p", "/tmp/vb-data"},
        {nullptr, "/xdg", "/home/p", "/xdg/vorbund"},
        {"", "/xdg", "/home/p", "/xdg/vorbund"},
        {nullptr, "relative/xdg", "/home/p", "/home/p/.local/share/vorbund"},
        {nullptr, nullptr, "/home/p", "/home/p/.local/share/vorbund"},
    };
    // Copies the value, because the pointer from getenv may become invalid when the variable is
    // changed.
    auto keep = [](const char* name) {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    // The environment belongs to the whole process, so the old values are kept here and put back
    // at the end.
    const auto dataDir = keep("VORBUND_DATA_DIR"), xdg = keep("XDG_DATA_HOME"), home = keep("HOME");
    auto set = [](const char* name, const char* v) {
        if (v)
            setenv(name, v, 1);
        else
            unsetenv(name);
    };
    for (const Case& c : cases) {
        set("VORBUND_DATA_DIR", c.dataDir);
        set("XDG_DATA_HOME", c.xdg);
        set("HOME", c.home);
        EXPECT_EQ(Application::PersistentDataPath(), fs::path(c.expected));
    }
    // The variables of the last case are still set, so this also shows that the override goes
    // before them.
    Application::SetPersistentDataPath("/tmp/override");
    EXPECT_EQ(Application::PersistentDataPath(), fs::path("/tmp/override"));
    Application::SetPersistentDataPath({});
    set("VORBUND_DATA_DIR", dataDir ? dataDir->c_str() : nullptr);
    set("XDG_DATA_HOME", xdg ? xdg->c_str() : nullptr);
    set("HOME", home ? home->c_str() : nullptr);
}

namespace {
/// Runs check in a child process that holds no root rights (file permissions then apply, as they do for
/// a player), and returns what check returned: "" when it found nothing wrong.
std::string AsUnprivileged(const std::function<std::string()>& check) {
    // The child's memory is its own after the fork, so a failed expectation there would not reach
    // the parent. The result comes back as text through this pipe.
    int fds[2];
    if (pipe(fds) != 0) return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        std::string result = "could not drop root rights";
        // The group goes first: once the user id is given up, the process may no longer change its
        // group.
        if (geteuid() != 0 || (setgid(65534) == 0 && setuid(65534) == 0)) result = check();
        // Success needs a word of its own, since the parent takes an empty answer to mean that the
        // child died.
        if (result.empty()) result = "ok";
        [[maybe_unused]] const auto n = write(fds[1], result.data(), result.size());
        // _exit ends the child without running exit handlers or flushing buffers copied from the
        // parent.
        _exit(0);
    }
    // While the parent held this end open, read would never report the end of the data.
    close(fds[1]);
    std::string out;
    char buf[256];
    // Reads until the child closes its end, so a message longer than the buffer arrives in full.
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
        out.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    // Collects the ended child, which would otherwise remain as a zombie.
    waitpid(child, &status, 0);
    return out == "ok" ? "" : out.empty() ? "the check died" : out;
}
} // namespace

TEST_F(PrefsTest, AFileThatCannotBeOpenedStaysAsItIsAndTheRunUsesDefaults) {
    const std::string stored = R"({"Vorbund.Settings": "{\"fov\":95}"})";
    WriteText(File(), stored);
    // Root could read the file in spite of this, which is why the check runs in a child without
    // root rights.
    fs::permissions(File(), fs::perms::none);
    // The child reads the folder but may not write it or read the file.
    fs::permissions(data.path, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    const std::string problem = AsUnprivileged([&]() -> std::string {
        LogCapture log;
        if (Prefs::GetString("Vorbund.Settings", "default") != "default") return "a value was read";
        if (log.Count(LogLevel::Warning) != 1) return "not one warning on load";
        if (log.lines[0].text.find("using the defaults for this run") == std::string::npos)
            return "the warning does not say so: " + log.lines[0].text;
        Prefs::SetString("Vorbund.Settings", "new");
        // The save must refuse: the store could not read the old settings, and replacing the file
        // would lose them.
        if (Prefs::Save()) return "a save claimed to replace the file";
        if (Prefs::Save()) return "a second save claimed to replace the file";
        // One warning from loading and one for both refused saves, so repeated saves do not fill
        // the log.
        if (log.Count(LogLevel::Warning) != 2) return "not one warning for the refused saves";
        if (Prefs::GetString("Vorbund.Settings") != "new") return "the run lost its own value";
        return {};
    });
    EXPECT_EQ(problem, "");
    // Gives the owner access again, so that the parent can compare the content without being root.
    fs::permissions(File(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(ReadText(File()), stored) << "left where it was, as it was";
    EXPECT_FALSE(fs::exists(data.path / "prefs.bad.json"));
}

TEST_F(PrefsTest, TemporaryFilesOfKilledSavesAreRemovedAtTheNextStart) {
    // A process that has ended: its pid is free, so its temporary file is stale.
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    // Waiting for the child also releases its pid; until then the ended process would still occupy
    // it.
    waitpid(gone, nullptr, 0);
    const fs::path stale = data.path / fmt::format("{}.{}.tmp", Prefs::FileName, gone);
    // A file with the process's own pid is stale too: it comes from an earlier process with the
    // same number, as no save is running at this point.
    const fs::path ownStale = data.path / fmt::format("{}.{}.tmp", Prefs::FileName, getpid());
    // A running process may be saving right now; other names are not the store's.
    const fs::path live = data.path / fmt::format("{}.{}.tmp", Prefs::FileName, getppid());
    // Close to the pattern but not matching it: no number, no pid part, another base name, or a
    // negative pid.
    const std::vector<fs::path> others = {data.path / "prefs.json.abc.tmp", data.path / "prefs.json.tmp",
                                          data.path / "other.json.1.tmp", data.path / "prefs.json.-5.tmp"};
    WriteText(File(), R"({"k": "v"})");
    for (const fs::path& p : {stale, ownStale, live})
        WriteText(p, "half a save");
    for (const fs::path& p : others)
        WriteText(p, "not ours");
    Prefs::Reload();
    LogCapture log;
    // This first lookup after Reload acts as the start of the program, and the clean-up runs with
    // it.
    EXPECT_EQ(Prefs::GetString("k"), "v");
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_FALSE(fs::exists(ownStale));
    EXPECT_TRUE(fs::exists(live));
    for (const fs::path& p : others)
        EXPECT_TRUE(fs::exists(p)) << p;
    EXPECT_EQ(log.Count(LogLevel::Warning), 0);
    // Both removals share one line, and removing leftovers is routine, so it is logged without a
    // warning.
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].text, "PREFS removed 2 temporary files left by interrupted saves");
}
