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
        if (message != "LOGTEST slow line") return;
        entered = true;
        std::this_thread::sleep_for(100ms);
        finished = true;
    });
    std::thread writer([] { Log::Info("LOGTEST slow line"); });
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
    EXPECT_EQ(calls, 1);
}

TEST(LogHooks, AThrowingHookDoesNotStopTheOthers) {
    int seen = 0;
    const int thrower = Log::AddHook([](LogLevel, std::string_view, std::string_view) { throw 1; });
    const int counter = Log::AddHook([&](LogLevel, std::string_view, std::string_view) { ++seen; });
    EXPECT_NO_THROW(Log::Info("LOGTEST line"));
    EXPECT_EQ(seen, 1);
    Log::RemoveHook(thrower);
    Log::RemoveHook(counter);
}
