/*
 * Checks log hooks when they are removed during a call, remove themselves or throw, and checks how
 * Log::Escape writes out control bytes and malformed UTF-8. The hook tests count calls through
 * captured locals, so each hook has to be gone before its test returns. The escape tests run
 * tables of input and expected text.
 */
#include "Engine/Core/Log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace std::chrono_literals;

// A hook's owner (a log capture, the device log) frees its state right after RemoveHook.
TEST(LogHooks, RemoveHookWaitsForACallInFlightOnAnotherThread) {
    std::atomic<bool> entered{false}, finished{false};
    const int handle = Log::AddHook([&](LogLevel, std::string_view message, std::string_view) {
        // The hook receives other log lines too, so it reacts only to its own.
        if (message != "LOGTEST slow line") return;
        entered = true;
        std::this_thread::sleep_for(100ms);
        finished = true;
    });
    std::thread writer([] { Log::Info("LOGTEST slow line"); });
    // Waits until the writer is inside the hook. RemoveHook is then called during the 100 ms sleep
    // and must not return before finished is set.
    while (!entered)
        std::this_thread::yield();
    Log::RemoveHook(handle);
    EXPECT_TRUE(finished);
    writer.join();
}

TEST(LogHooks, AHookMayRemoveItselfAndLogWithoutDeadlock) {
    int calls = 0;
    int handle = 0;
    handle = Log::AddHook([&](LogLevel, std::string_view, std::string_view) {
        ++calls;
        Log::RemoveHook(handle);
        Log::Info("LOGTEST from inside a hook");
    });
    Log::Info("LOGTEST first");
    Log::Info("LOGTEST second");
    // The first line calls the hook once; its own message and the second line come after the
    // removal and must not reach it.
    EXPECT_EQ(calls, 1);
}

TEST(LogHooks, AThrowingHookDoesNotStopTheOthers) {
    int seen = 0;
    // Throws an int, which a handler for std::exception alone would not catch.
    const int thrower = Log::AddHook([](LogLevel, std::string_view, std::string_view) { throw 1; });
    const int counter = Log::AddHook([&](LogLevel, std::string_view, std::string_view) { ++seen; });
    EXPECT_NO_THROW(Log::Info("LOGTEST line"));
    EXPECT_EQ(seen, 1);
    Log::RemoveHook(thrower);
    Log::RemoveHook(counter);
}

TEST(LogEscape, ControlBytesAndBrokenUtf8AreWrittenOutAndTextStays) {
    struct Case {
        const char* label;
        std::string text, shown;
    } cases[] = {
        {"plain and UTF-8 text", "MATCH Gr\xc3\xbc\xc3\x9f \xe2\x82\xac \xf0\x9f\x9a\x97", ""},
        {"line breaks and tab", "a\nb\rc\td", "a\\nb\\rc\\td"},
        {"terminal escape", "\x1b[2J\x1b]0;title\x07", "\\x1b[2J\\x1b]0;title\\x07"},
        {"NUL and DEL", std::string("a\0b\x7f", 4), "a\\x00b\\x7f"},
        {"C1 control in UTF-8 form",
         "x\xc2\x9b"
         "31m",
         "x\\u009b31m"},
        {"stray bytes", "\xff\xfe ok \x80", "\\xff\\xfe ok \\x80"},
        {"cut sequence at the end", "ab\xe2\x82", "ab\\xe2\\x82"},
        {"overlong slash", "\xc0\xaf", "\\xc0\\xaf"},
        {"encoded surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // An empty shown means the text must come back unchanged.
        EXPECT_EQ(Log::Escape(c.text), c.shown.empty() ? c.text : c.shown);
    }
}

TEST(LogEscape, ABoundedEscapeNeverSplitsACharacterOrAnEscape) {
    // Six input bytes. max limits output bytes and used counts input bytes: the escape for \x01
    // needs four, so 5 stops at "ab" and 6 takes it, while the two-byte character fits only from
    // 8.
    const std::string text = "ab\x01\xc3\xa9z";
    struct Case {
        size_t max;
        std::string shown;
        size_t used;
    } cases[] = {
        {0, "", 0},
        {2, "ab", 2},
        {5, "ab", 2},
        {6, "ab\\x01", 3},
        {7, "ab\\x01", 3},
        {8, "ab\\x01\xc3\xa9", 5},
        {100, "ab\\x01\xc3\xa9z", 6},
    };
    for (const Case& c : cases) {
        // Starts at a value no case expects, so a call that failed to set it would show.
        size_t used = 99;
        EXPECT_EQ(Log::Escape(text, c.max, used), c.shown) << c.max;
        EXPECT_EQ(used, c.used) << c.max;
    }
}
