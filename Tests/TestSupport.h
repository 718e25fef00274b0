#pragma once
#include "Engine/Core/Application.h"
#include "Engine/Core/FrameLoop.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/Time.h"
#include "Engine/Input/Input.h"
#include "Engine/Prefs/Prefs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>
#include <filesystem>
#include <string>
#include <vector>

/// Engine state back to a fresh start around every test.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        SceneManager::Shutdown();
        FrameLoop::Reset();
        Time::Reset();
        Input::Reset();
    }
    void TearDown() override {
        SceneManager::Shutdown();
        FrameLoop::Reset();
        Time::Reset();
        Input::Reset();
    }
    /// Runs n frames of the given real length on the test clock.
    static void Frames(int n, double realDt = 1.0 / 60.0) {
        for (int i = 0; i < n; ++i)
            FrameLoop::Frame(realDt);
    }
    /// Frames on the real clock, each followed by a short sleep, until done holds or the time is up;
    /// whether it held. For tests that wait on other threads or processes.
    static bool FramesOnRealClock(const std::function<bool()>& done, double seconds, double realDt = 1.0 / 60.0,
                                  int sleepMs = 2) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(int(seconds * 1000));
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            FrameLoop::Frame(realDt);
            std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs));
        }
        return true;
    }
};

/// Collects log lines while alive.
class LogCapture {
public:
    LogCapture() {
        handle = Log::AddHook([this](LogLevel level, std::string_view msg, std::string_view) {
            lines.push_back({level, std::string(msg)});
        });
    }
    ~LogCapture() { Log::RemoveHook(handle); }
    struct Line {
        LogLevel level;
        std::string text;
    };
    std::vector<Line> lines;
    int Count(LogLevel level) const {
        int n = 0;
        for (const Line& l : lines)
            n += l.level == level;
        return n;
    }

private:
    int handle;
};

/// A data folder of the test's own (settings store, device log), removed at the end, so that tests
/// never see one another's files or the player's.
class TempDataDir {
public:
    TempDataDir() {
        const char* base = std::getenv("VORBUND_DATA_DIR");
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "test";
        static int serial = 0;
        path = (base && *base ? std::filesystem::path(base) : std::filesystem::temp_directory_path()) /
               fmt::format("{}-{}-{}", name, getpid(), ++serial);
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
        Application::SetPersistentDataPath(path);
        Prefs::Reload();
    }
    ~TempDataDir() {
        Application::SetPersistentDataPath({});
        Prefs::Reload();
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    TempDataDir(const TempDataDir&) = delete;
    TempDataDir& operator=(const TempDataDir&) = delete;

    std::filesystem::path path;
};
