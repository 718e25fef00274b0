/*
 * Runs tables of arguments through the command line reader and compares what comes out. Number
 * reading is tested on its own first, then whole lines through Parse, which returns a bool, fills
 * an Options and leaves a message when it refuses. The later tests look at what accepted lines put
 * into the Options, at the usage text and at what makes a run online. Each Parse call gets an
 * Options of its own, so no line inherits what an earlier one set.
 */
#include "App/CommandLine.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(CommandLine, SecondsAreReadStrictly) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"10", true, 10.0},  {"2.5", true, 2.5}, {"1e2", true, 100.0},   {"0.001", true, 0.001},
        {"10abc", false, 0}, {"0x10", false, 0}, {"-5", false, 0},       {"0", false, 0},
        {"-0", false, 0},    {"inf", false, 0},  {"infinity", false, 0}, {"nan", false, 0},
        {"1e999", false, 0}, {"", false, 0},     {" 5", false, 0},       {"5 ", false, 0},
        {"+5", false, 0},    {"5,5", false, 0},  {"1e", false, 0},       {".", false, 0},
    };
    for (const Case& c : cases) {
        // -1 is a value no accepted text in the table yields, so one comparison covers both
        // outcomes: "2.5" must overwrite it, while "10abc" must leave it although the text begins
        // with a number.
        double v = -1.0;
        EXPECT_EQ(CommandLine::ParseSeconds(c.text, v), c.ok) << "'" << c.text << "'";
        const double expected = c.ok ? c.value : -1.0;
        EXPECT_DOUBLE_EQ(v, expected) << "a refused text leaves the value alone: " << c.text;
    }
}

TEST(CommandLine, MistakesNameTheArgument) {
    struct Case {
        std::vector<std::string> args;
        /// "" when the line is accepted, else a part of the error
        std::string error;
    } cases[] = {
        {{}, ""},
        {{"-headless", "-seconds", "30", "-debughud", "-extra", "gfx=lite", "-extra", "mode=bots2v2"}, ""},
        {{"-seconds", "4", "-screenshot", "shot.png"}, ""},
        {{"-extra", "key="}, ""},
        {{"--lobby", "lobby.example:7791", "--profile", "second_1"}, ""},
        {{"--lobby", "lobby.example"}, "--lobby takes HOST:PORT, not 'lobby.example'"},
        {{"--lobby", "host:70000"}, "not 'host:70000'"},
        {{"--profile", "../x"}, "--profile takes 1 to 32"},
        {{"--profile"}, "--profile needs a value"},
        {{"-bogus"}, "unknown option '-bogus'"},
        {{"-headless", "--seconds", "5"}, "unknown option '--seconds'"},
        {{"-Headless"}, "unknown option '-Headless'"},
        {{"stray"}, "unexpected argument 'stray'"},
        {{"-seconds"}, "-seconds needs a value"},
        {{"-seconds", "10abc"}, "-seconds takes a number of seconds above 0, not '10abc'"},
        {{"-seconds", "0x10"}, "not '0x10'"},
        {{"-seconds", "-3"}, "not '-3'"},
        {{"-seconds", "nan"}, "not 'nan'"},
        {{"-screenshot"}, "-screenshot needs a value"},
        {{"-screenshot", ""}, "-screenshot needs a file name"},
        {{"-extra", "gfx"}, "-extra takes KEY=VALUE, not 'gfx'"},
        {{"-extra", "=lite"}, "not '=lite'"},
        {{"-extra"}, "-extra needs a value"},
        {{"-headless", "-screenshot", "a.png"}, "-headless"},
        {{"-screenshot", "a.png", "-headless"}, "-screenshot reads the window's last frame"},
        // The online options: the launch reads the test aids' values itself, a join needs an address
        // that takes no look-up.
        {{"-netstart", "abc", "-netping", "12.5", "-netloss", "x", "-nethitch", "y", "-netlead"}, ""},
        {{"-NETHOST"}, "unknown option '-NETHOST'"},
        {{"-netjoin"}, "-netjoin needs a value"},
        {{"-netjoin", "localhost"},
         "-netjoin takes a numeric IPv4 address such as 127.0.0.1, not 'localhost'"},
        {{"-netjoin", "10.0.0.300"}, "not '10.0.0.300'"},
        {{"-netjoin", " 10.0.0.3"}, "not ' 10.0.0.3'"},
        {{"-netsit"}, "-netsit needs a value"},
        // Nothing from the command line reaches the terminal raw.
        {{"-x\x1b[2J"}, "unknown option '-x\\x1b[2J'"},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& a : c.args)
            joined += a + " ";
        CommandLine::Options o;
        std::string error;
        const bool ok = CommandLine::Parse(c.args, o, error);
        EXPECT_EQ(ok, c.error.empty()) << joined << ": " << error;
        // The table holds only a part of each message, so "not '0x10'" passes wherever it stands
        // in the error. An empty part would be found in any string, so accepted lines are left
        // out.
        if (!c.error.empty()) {
            EXPECT_NE(error.find(c.error), std::string::npos) << joined << ": " << error;
        }
        // Holds for accepted and refused lines alike. The case with a real escape byte expects it
        // spelled out as the four characters \x1b, so the message still names the argument.
        EXPECT_EQ(error.find('\x1b'), std::string::npos);
    }
}

TEST(CommandLine, OptionsReachTheRun) {
    CommandLine::Options o;
    std::string error;
    // -seconds stands twice with another option between, so 9 has to replace 7.5 and the repeat
    // must not be refused.
    ASSERT_TRUE(CommandLine::Parse(
        {"-debughud", "-seconds", "7.5", "-screenshot", "out.png", "-seconds", "9"}, o, error));
    EXPECT_FALSE(o.help);
    EXPECT_FALSE(o.headless);
    EXPECT_TRUE(o.debugHud);
    EXPECT_DOUBLE_EQ(o.loop.seconds, 9.0) << "the last one wins";
    EXPECT_EQ(o.loop.screenshotPath, "out.png");
    // -headless comes first, so help has to be noticed after another option, and asking for it
    // counts as a successful parse.
    for (const char* help : {"-h", "-help", "--help"}) {
        CommandLine::Options h;
        ASSERT_TRUE(CommandLine::Parse({"-headless", help}, h, error)) << help;
        EXPECT_TRUE(h.help) << help;
    }
}

TEST(CommandLine, TheUsageHasALineForEveryOption) {
    const std::string usage = CommandLine::Usage();
    // The spaces around each option are part of the search, so a plain mention in running text
    // does not count as its entry.
    for (const char* line : {"  -h, -help, --help ", "  -headless ", "  -seconds N ",
                             "  -screenshot FILE.png ", "  -debughud ", "  -extra KEY=VALUE "})
        EXPECT_NE(usage.find(line), std::string::npos) << line;
}

TEST(CommandLine, OnlineOptionsMakeAnOnlineRun) {
    // The last line shows that accepted and online are separate: -VBFRESHID and -netlead parse but
    // leave online false. -vbFreshId passes in both spellings, unlike -Headless, which the
    // mistakes table expects to be refused.
    for (const auto& [args, online] : std::vector<std::pair<std::vector<std::string>, bool>>{
             {{"-headless", "-nethost", "-teams2", "-netbot", "-netauto", "-netmatch", "1"}, true},
             {{"-netjoin", "127.0.0.1", "-netready", "-netsit", "Orange"}, true},
             {{"-netquick", "-vbFreshId"}, true},
             {{"-VBFRESHID", "-netlead"}, false},
         }) {
        CommandLine::Options o;
        std::string error;
        ASSERT_TRUE(CommandLine::Parse(args, o, error)) << error;
        EXPECT_EQ(o.online, online) << args[0];
    }
}
