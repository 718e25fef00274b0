#pragma once
#include <fmt/format.h>

#include <functional>
#include <string>
#include <string_view>

enum class LogLevel { Info, Warning, Error, Assert, Exception };

/// The engine log. By convention a line starts with its subsystem tag in capitals ("MATCH ...", "NET ...").
/// Messages may come from any thread; hooks are called on the thread that logged.
class Log {
public:
    using Hook = std::function<void(LogLevel level, std::string_view message, std::string_view stackTrace)>;

    static void Info(std::string_view message);
    static void Warning(std::string_view message);
    static void Error(std::string_view message);
    static void Assert(std::string_view message);
    static void Exception(std::string_view message, std::string_view stackTrace = {});
    static void Write(LogLevel level, std::string_view message, std::string_view stackTrace = {});

    template <class... A> static void Infof(fmt::format_string<A...> f, A&&... a) {
        Info(fmt::format(f, std::forward<A>(a)...));
    }
    template <class... A> static void Warningf(fmt::format_string<A...> f, A&&... a) {
        Warning(fmt::format(f, std::forward<A>(a)...));
    }
    template <class... A> static void Errorf(fmt::format_string<A...> f, A&&... a) {
        Error(fmt::format(f, std::forward<A>(a)...));
    }

    /// Returns a handle for RemoveHook.
    static int AddHook(Hook hook);
    /// Returns once no other thread is still calling the hook, so that what it uses may go then. Do not
    /// call it holding a lock that the hook takes.
    static void RemoveHook(int handle);
    /// Echo lines to stdout/stderr (on by default; tests may quieten it).
    static void SetConsole(bool on);
    /// Marks the calling thread as one that must never wait (the audio callback): hooks that write
    /// files or take locks skip messages from it.
    static void SetRealtimeThread(bool on);
    static bool OnRealtimeThread();

    static const char* LevelName(LogLevel level);

    /// The text with its control characters and its bytes that are not UTF-8 written out ("\n",
    /// "\x1b", ...), so that no message can start a line of its own or drive a terminal. The console
    /// echo shows messages this way.
    static std::string Escape(std::string_view text);
    /// As above, at most maxBytes long; used tells how much of text that covers (a character is never
    /// split).
    static std::string Escape(std::string_view text, size_t maxBytes, size_t& used);
};
