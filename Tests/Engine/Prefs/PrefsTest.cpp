#include "Engine/Prefs/Prefs.h"
#include "Tests/TestSupport.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {
std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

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
    const std::string awkward = "{\"quoted\": \"yes\"}\nline two \xc3\xa9";
    Prefs::SetString("Vorbund.Settings", awkward);
    Prefs::SetString("other", "1");
    Prefs::DeleteKey("other");
    EXPECT_TRUE(Prefs::Save());
    Prefs::Reload(); // as a new process would
    EXPECT_EQ(Prefs::GetString("Vorbund.Settings"), awkward);
    EXPECT_FALSE(Prefs::HasKey("other"));
    EXPECT_EQ(Prefs::GetString("missing", "fallback"), "fallback");
    const auto json = nlohmann::json::parse(ReadText(File()));
    EXPECT_EQ(json["Vorbund.Settings"], awkward);
    for (const auto& entry : fs::directory_iterator(data.path))
        EXPECT_EQ(entry.path().filename(), Prefs::FileName) << "no temporary file is left behind";
}

TEST_F(PrefsTest, NoFileMeansAnEmptyStoreWithoutWarnings) {
    LogCapture log;
    EXPECT_FALSE(Prefs::HasKey("Vorbund.Settings"));
    EXPECT_EQ(Prefs::GetString("Vorbund.Settings"), "");
    EXPECT_TRUE(Prefs::Save());
    EXPECT_FALSE(fs::exists(File())) << "nothing changed, nothing written";
    EXPECT_EQ(log.Count(LogLevel::Warning), 0);
}

TEST_F(PrefsTest, BadFilesAreKeptAsideAndTheStoreStartsEmpty) {
    struct Case {
        const char* label;
        std::string text;
    } cases[] = {
        {"corrupt", "{this is not json"},
        {"truncated", R"({"Vorbund.Settings": "{\"fov\":9)"},
        {"empty", ""},
        {"array", R"(["Vorbund.Settings"])"},
        {"number value", R"({"Vorbund.Settings": 5})"},
        {"invalid UTF-8", "{\"k\": \"\xff\xfe\"}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        for (const auto& entry : fs::directory_iterator(data.path))
            fs::remove_all(entry.path());
        WriteText(File(), c.text);
        Prefs::Reload();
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
        EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    }
}

TEST_F(PrefsTest, ASecondBadFileDoesNotReplaceTheFirst) {
    WriteText(File(), "first");
    Prefs::Reload();
    Prefs::HasKey("x");
    WriteText(File(), "second");
    Prefs::Reload();
    Prefs::HasKey("x");
    EXPECT_EQ(ReadText(data.path / "prefs.bad.json"), "first");
    EXPECT_EQ(ReadText(data.path / "prefs.bad-2.json"), "second");
}

TEST_F(PrefsTest, AFolderInPlaceOfTheFileIsKeptAside) {
    fs::create_directories(File() / "inside");
    LogCapture log;
    EXPECT_FALSE(Prefs::HasKey("k"));
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_TRUE(fs::is_directory(data.path / "prefs.bad.json" / "inside"));
    Prefs::SetString("k", "v");
    EXPECT_TRUE(Prefs::Save());
}

TEST_F(PrefsTest, AFailedWriteLeavesThePreviousFileIntact) {
    Prefs::SetString("Vorbund.Settings", "old");
    ASSERT_TRUE(Prefs::Save());
    const std::string before = ReadText(File());

    // The temporary file cannot be made: a folder sits where it would go.
    const fs::path temp = data.path / fmt::format("{}.{}.tmp", Prefs::FileName, getpid());
    fs::create_directories(temp / "blocker");
    Prefs::SetString("Vorbund.Settings", "new");
    LogCapture log;
    EXPECT_FALSE(Prefs::Save());
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_EQ(ReadText(File()), before);
    EXPECT_EQ(Prefs::GetString("Vorbund.Settings"), "new") << "the value stays in memory";

    // Once the way is clear, the next save writes what the failed one could not.
    fs::remove_all(temp);
    EXPECT_TRUE(Prefs::Save());
    Prefs::Reload();
    EXPECT_EQ(Prefs::GetString("Vorbund.Settings"), "new");
}

TEST(PrefsDataFolder, EnvironmentChoosesTheFolder) {
    struct Case {
        const char *dataDir, *xdg, *home;
        const char* expected;
    } cases[] = {
        {"/tmp/vb-data", "/xdg", "/home/p", "/tmp/vb-data"},
        {nullptr, "/xdg", "/home/p", "/xdg/vorbund"},
        {"", "/xdg", "/home/p", "/xdg/vorbund"},
        {nullptr, "relative/xdg", "/home/p", "/home/p/.local/share/vorbund"},
        {nullptr, nullptr, "/home/p", "/home/p/.local/share/vorbund"},
    };
    auto keep = [](const char* name) {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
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
    Application::SetPersistentDataPath("/tmp/override");
    EXPECT_EQ(Application::PersistentDataPath(), fs::path("/tmp/override"));
    Application::SetPersistentDataPath({});
    set("VORBUND_DATA_DIR", dataDir ? dataDir->c_str() : nullptr);
    set("XDG_DATA_HOME", xdg ? xdg->c_str() : nullptr);
    set("HOME", home ? home->c_str() : nullptr);
}
