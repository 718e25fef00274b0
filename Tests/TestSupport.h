#pragma once
#include "Engine/Core/FrameLoop.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/Time.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

/// Engine state back to a fresh start around every test.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        SceneManager::Shutdown();
        FrameLoop::Reset();
        Time::Reset();
    }
    void TearDown() override {
        SceneManager::Shutdown();
        FrameLoop::Reset();
        Time::Reset();
    }
    /// Runs n frames of the given real length on the test clock.
    static void Frames(int n, double realDt = 1.0 / 60.0) {
        for (int i = 0; i < n; ++i)
            FrameLoop::Frame(realDt);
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
