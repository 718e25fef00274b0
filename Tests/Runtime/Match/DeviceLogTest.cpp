/*
 * Sends messages through Log and reads back what DeviceLog leaves on disk in the test's data
 * folder. Boot moves an earlier log aside, opens a new file and writes a header line; Listen,
 * called before it, holds early lines until the file is open; Close ends the run. Many tests
 * compare Messages(), which drops the header and the stamps. Tests that shrink the file size limit
 * change it for the whole process, so they put it back before they end.
 */
#include "Runtime/Match/DeviceLog.h"

#include "Tests/Runtime/Match/ServiceTest.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {
// Splits at newlines only, so a raw carriage return would stay in the line and be seen. A final
// newline adds no empty entry.
std::vector<std::string> Lines(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

std::string Text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

const std::regex Stamped(R"(\d\d:\d\d:\d\d\.\d\d\d .*)");

class DeviceLogTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        Log::SetConsole(false);
    }
    void TearDown() override {
        Log::SetConsole(true);
        ServiceTest::TearDown();
    }
    fs::path File() const { return data.path / DeviceLog::FileName; }
    /// The lines after the header, without their time stamps.
    std::vector<std::string> Messages() const {
        std::vector<std::string> out;
        const auto lines = Lines(File());
        for (size_t i = 1; i < lines.size(); ++i)
            out.push_back(std::regex_match(lines[i], Stamped) ? lines[i].substr(13) : lines[i]);
        return out;
    }
};
} // namespace

TEST_F(DeviceLogTest, KeepsTheGameAreasAndEveryWarning) {
    DeviceLog::Boot();
    EXPECT_EQ(DeviceLog::PathNow(), File().string());
    // An Info line is judged by how it begins: "NETWORK up" passes, while a leading space or lower
    // case does not. Higher levels are kept whatever the text.
    struct Case {
        LogLevel level;
        const char* text;
        bool kept;
    } cases[] = {
        {LogLevel::Info, "CAR x", false},         {LogLevel::Info, "MATCH x", true},
        {LogLevel::Info, "NETWORK up", true},     {LogLevel::Info, "match x", false},
        {LogLevel::Info, "PERF x", true},         {LogLevel::Info, "LAUNCH x", true},
        {LogLevel::Info, "FLOW x", true},         {LogLevel::Info, " NET x", false},
        {LogLevel::Warning, "car warning", true}, {LogLevel::Error, "error x", true},
        {LogLevel::Assert, "assert x", true},     {LogLevel::Info, "LAB row", false},
    };
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        EXPECT_EQ(DeviceLog::Keeps(c.level, c.text), c.kept) << c.text;
        Log::Write(c.level, c.text);
        if (c.kept) expected.push_back(c.text);
    }
    // The message gets a stamp, and the stack lines follow it without one, indented by four
    // spaces. The newline at the end of the stack adds no empty line.
    Log::Exception("NullReference in CarLook", "at CarLook.Apply\nat MatchManager.Awake\n");
    expected.push_back("NullReference in CarLook");
    expected.push_back("    at CarLook.Apply");
    expected.push_back("    at MatchManager.Awake");
    EXPECT_EQ(Messages(), expected);

    const auto lines = Lines(File());
    EXPECT_TRUE(
        std::regex_match(lines[0], std::regex(R"(\d\d:\d\d:\d\d\.\d\d\d LOG start  .+  null  0\.1\.0)")))
        << lines[0];
    // Twelve lines in all: the header, eight kept messages, the exception and two stack lines. The
    // bound of size - 2 checks indices 1 to 9 and leaves out the unstamped last two.
    for (size_t i = 1; i < lines.size() - 2; ++i)
        EXPECT_TRUE(std::regex_match(lines[i], Stamped)) << lines[i];
}

TEST_F(DeviceLogTest, NoMessageCanForgeALine) {
    DeviceLog::Boot();
    // Written raw, the part after the newline would look like a stamped line of its own. The
    // control characters must come out as visible text, so one call gives one line.
    Log::Info("NET peer says hi\n12:00:00.000 MATCH forged goal\r\x1b[2J\tend");
    EXPECT_EQ(Messages(), (std::vector<std::string>{
                              "NET peer says hi\\n12:00:00.000 MATCH forged goal\\r\\x1b[2J\\tend"}));
}

TEST_F(DeviceLogTest, ASecondStartKeepsTheFirstRunsLog) {
    DeviceLog::Boot();
    DeviceLog::Boot(); // already open: nothing happens
    Log::Info("FLOW first run");
    DeviceLog::Close();
    const std::string first = Text(File());
    // Header plus one message: the repeated Boot added no second header.
    EXPECT_EQ(Lines(File()).size(), 2u);

    DeviceLog::Boot();
    Log::Info("FLOW second run");
    EXPECT_EQ(Text(data.path / DeviceLog::PreviousFileName), first);
    EXPECT_EQ(Messages(), (std::vector<std::string>{"FLOW second run"}));
}

TEST_F(DeviceLogTest, APreviousLogThatCannotMoveAsideIsKeptAndThisRunFollowsIt) {
    std::ofstream(File()) << "old run\n";
    // A file cannot be renamed onto a directory, so moving the old log aside fails.
    fs::create_directories(data.path / DeviceLog::PreviousFileName / "in the way");
    DeviceLog::Boot();
    Log::Info("FLOW still logging");
    const auto lines = Lines(File());
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "old run");
    EXPECT_NE(lines[1].find(" LOG start "), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("LOG could not keep the previous log"), std::string::npos) << lines[2];
    EXPECT_TRUE(lines[3].ends_with(" FLOW still logging")) << lines[3];
}

TEST_F(DeviceLogTest, OnANearlyFullDiskThePreviousLogSurvivesWhole) {
    // More old log than the disk has room left for: a copy would fail halfway.
    std::string old;
    for (int i = 0; old.size() < 300'000; ++i)
        old += fmt::format("12:00:00.000 NET old line {}\n", i);
    std::ofstream(File(), std::ios::binary) << old;
    // Going past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process; when it is
    // ignored, the write fails with an error. The limit of 100,000 bytes binds any file the
    // process writes, so a copy of the 300,000-byte log would stop a third of the way, while a
    // rename writes no file data.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit keep{};
    getrlimit(RLIMIT_FSIZE, &keep);
    rlimit small = keep;
    small.rlim_cur = 100'000;
    setrlimit(RLIMIT_FSIZE, &small);
    DeviceLog::Boot();
    Log::Info("FLOW new run");
    setrlimit(RLIMIT_FSIZE, &keep);
    EXPECT_EQ(Text(data.path / DeviceLog::PreviousFileName), old);
    EXPECT_EQ(Messages(), (std::vector<std::string>{"FLOW new run"}));
}

TEST_F(DeviceLogTest, OnlyARegularFileIsOpened) {
    const fs::path target = data.path / "precious.txt";
    struct Case {
        const char* label;
        /// what the warning calls it
        const char* what;
        std::function<void()> make;
    } cases[] = {
        // A pipe nobody reads would block the open for ever.
        {"named pipe", "a named pipe", [&] { ASSERT_EQ(mkfifo(File().c_str(), 0644), 0); }},
        {"symbolic link", "a symbolic link", [&] { fs::create_symlink(target, File()); }},
        {"dangling link", "a symbolic link", [&] { fs::create_symlink(data.path / "nowhere", File()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Clears away what the previous case left; remove takes the link itself, not its target.
        DeviceLog::Close();
        fs::remove(File());
        std::ofstream(target) << "keep me\n";
        c.make();
        LogCapture log;
        DeviceLog::Boot();
        ASSERT_EQ(log.Count(LogLevel::Warning), 1);
        EXPECT_TRUE(log.lines[0].text.starts_with("LOG file failed: ")) << log.lines[0].text;
        EXPECT_NE(log.lines[0].text.find(c.what), std::string::npos) << log.lines[0].text;
        EXPECT_EQ(DeviceLog::PathNow(), "");
        Log::Warning("nobody writes this");
        // The link must not be followed: no line reaches its target, and a dangling link does not
        // get its target created.
        EXPECT_EQ(Text(target), "keep me\n");
        EXPECT_FALSE(fs::exists(data.path / "nowhere"));
        EXPECT_FALSE(fs::exists(data.path / DeviceLog::PreviousFileName)) << "nothing was moved";
        // symlink_status looks at the entry itself, where status would follow a link.
        EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(File())));
    }
}

TEST_F(DeviceLogTest, AHugeLineIsCutWithAMarker) {
    DeviceLog::Boot();
    const std::string huge = "NET " + std::string(3'000'000, 'k');
    Log::Info(huge);
    // Each \x02 byte is written as four characters, so 10,000 of them become 40,000. The limit
    // applies to the escaped text, and the cut has to fall between two escapes.
    Log::Warning("bad \x01 settings key: " + std::string(10'000, '\x02'));
    Log::Info("FLOW after");
    const auto messages = Messages();
    ASSERT_EQ(messages.size(), 3u);
    const std::string marker = " [cut: ";
    for (size_t i = 0; i < 2; ++i) {
        const auto cut = messages[i].rfind(marker);
        ASSERT_NE(cut, std::string::npos) << i;
        EXPECT_LE(cut, DeviceLog::MaxLine);
        EXPECT_TRUE(messages[i].ends_with(" more bytes]")) << messages[i].substr(cut);
    }
    EXPECT_EQ(messages[0].substr(0, DeviceLog::MaxLine), huge.substr(0, DeviceLog::MaxLine));
    EXPECT_EQ(messages[0].substr(messages[0].rfind(marker)),
              fmt::format(" [cut: {} more bytes]", huge.size() - DeviceLog::MaxLine));
    // An escape is never split by the cut.
    EXPECT_TRUE(messages[1].substr(0, messages[1].rfind(marker)).ends_with("\\x02"));
    EXPECT_EQ(messages[2], "FLOW after");
    EXPECT_LT(fs::file_size(File()), 3 * DeviceLog::MaxLine);
}

TEST_F(DeviceLogTest, LinesBeforeTheFileOpensAreWrittenOnceItDoes) {
    DeviceLog::Listen();
    Log::Warning("RENDER no display: running headless");
    Log::Info("CAR not a device log line");
    Log::Info("LAUNCH early");
    DeviceLog::Boot();
    Log::Info("FLOW after");
    EXPECT_EQ(Messages(), (std::vector<std::string>{"RENDER no display: running headless", "LAUNCH early",
                                                    "FLOW after"}));
}

TEST_F(DeviceLogTest, LinesHeldBeforeTheFileOpensAreBounded) {
    DeviceLog::Listen();
    const size_t extra = 7;
    // The first MaxHeld lines are kept and the later ones only counted: seven too many give
    // MaxHeld messages and one line that reports 7.
    for (size_t i = 0; i < DeviceLog::MaxHeld + extra; ++i)
        Log::Warning(fmt::format("early {}", i));
    DeviceLog::Boot();
    const auto messages = Messages();
    ASSERT_EQ(messages.size(), DeviceLog::MaxHeld + 1);
    EXPECT_EQ(messages[DeviceLog::MaxHeld - 1], fmt::format("early {}", DeviceLog::MaxHeld - 1));
    EXPECT_EQ(messages.back(),
              fmt::format("LOG {} more lines came before the file opened and were not kept", extra));
}

TEST_F(DeviceLogTest, HeldLinesAreDroppedWhenTheFileCannotOpen) {
    // The pipe makes the first Boot fail. The held line must be thrown away then, or it would turn
    // up in the file that the second Boot opens.
    ASSERT_EQ(mkfifo(File().c_str(), 0644), 0);
    DeviceLog::Listen();
    Log::Warning("early");
    DeviceLog::Boot();
    fs::remove(File());
    // Nothing still listens: a later open starts clean.
    DeviceLog::Boot();
    Log::Info("FLOW later");
    EXPECT_EQ(Messages(), (std::vector<std::string>{"FLOW later"}));
}

TEST_F(DeviceLogTest, AnUnopenableFileWarnsOnceAndStaysSilent) {
    fs::create_directories(File() / "in the way");
    LogCapture log;
    DeviceLog::Boot();
    ASSERT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_TRUE(log.lines[0].text.starts_with("LOG file failed: ")) << log.lines[0].text;
    EXPECT_EQ(DeviceLog::PathNow(), "");
    Log::Warning("nobody writes this");
}

TEST_F(DeviceLogTest, StopsAfterTheCapWithTheCrossingLineWhole) {
    DeviceLog::Boot();
    const std::string payload(997, 'x');
    int n = 0;
    // The line that crosses the cap is still written in full. A line is 13 characters of stamp, 11
    // of prefix, 997 of payload and a newline, 1022 bytes, so the file passes the cap by less than
    // 1100.
    while (fs::file_size(File()) <= DeviceLog::Cap)
        Log::Info(fmt::format("NET {:06} {}", n++, payload));
    const auto size = fs::file_size(File());
    for (int i = 0; i < 50; ++i)
        Log::Warning("after the cap");
    EXPECT_EQ(fs::file_size(File()), size);
    EXPECT_LT(size, DeviceLog::Cap + 1100);
    const std::string text = Text(File());
    EXPECT_EQ(text.back(), '\n');
    const auto lines = Lines(File());
    EXPECT_EQ(lines.back().substr(13), fmt::format("NET {:06} {}", n - 1, payload));
    EXPECT_EQ(lines.size(), static_cast<size_t>(n) + 1);
}

TEST_F(DeviceLogTest, ManyThreadsGiveOnlyWholeLines) {
    DeviceLog::Boot();
    constexpr int Threads = 8, PerThread = 1000;
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < PerThread; ++i)
                Log::Info(
                    fmt::format("NET thread {} line {} {}", t, i, std::string(40 + (i % 7) * 13, 'a' + t)));
        });
    for (auto& th : threads)
        th.join();
    const auto messages = Messages();
    ASSERT_EQ(messages.size(), static_cast<size_t>(Threads * PerThread));
    // A repeated group keeps its last match, so match[3] is the final letter of the line, which
    // must be the one that belongs to the thread number in front.
    const std::regex whole(R"(NET thread (\d) line (\d+) ([a-h])+)");
    std::vector<int> next(Threads, 0);
    for (const std::string& m : messages) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(m, match, whole)) << m;
        const int t = std::stoi(match[1]);
        EXPECT_EQ(std::stoi(match[2]), next[t]++) << "each thread's lines in its own order";
        EXPECT_EQ(match[3].str()[0], 'a' + t);
    }
}

TEST_F(DeviceLogTest, FailingWritesAndTheAudioThreadNeverBlockTheGame) {
    DeviceLog::Boot();
    // The audio callback must never wait for the disk.
    std::thread([] {
        // The mark holds for this thread only: the main thread's line at the end still reaches the
        // file.
        Log::SetRealtimeThread(true);
        Log::Warning("from the audio thread");
    }).join();
    EXPECT_TRUE(Messages().empty());

    // A full disk: every write fails from here on, from many threads at once.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit keep{};
    getrlimit(RLIMIT_FSIZE, &keep);
    rlimit small = keep;
    // Leaves room for 100 bytes. A line such as "disk full 0" takes 25 with its stamp and newline,
    // so after about four lines the writes of all four threads fail.
    small.rlim_cur = fs::file_size(File()) + 100;
    setrlimit(RLIMIT_FSIZE, &small);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 200; ++i)
                Log::Warning(fmt::format("disk full {}", i));
        });
    for (auto& th : threads)
        th.join();
    EXPECT_LE(fs::file_size(File()), small.rlim_cur);
    setrlimit(RLIMIT_FSIZE, &keep);
    Log::Info("FLOW the game goes on");
    // Searched for rather than compared as a whole file, because what got through before the limit
    // is not fixed.
    EXPECT_NE(Text(File()).find("FLOW the game goes on\n"), std::string::npos) << "and so does its log";
}
