#pragma once
#include "App/GameLoop.h"

#include <string>
#include <vector>

/// The game's command-line options: one table gives both the parser and the usage text, so that the
/// two cannot drift apart.
class CommandLine {
public:
    struct Options {
        /// -h, -help or --help: print the usage text and exit
        bool help = false;
        bool headless = false;
        bool debugHud = false;
        /// the lobby server's HOST:PORT; "" when not given
        std::string lobby;
        /// the online identity profile; "" when not given
        std::string profile;
        /// -nethost, -netjoin or -netquick: the run plays online
        bool online = false;
        /// screenshot and seconds, as the windowed run reads them
        GameLoop::Options loop;
    };

    /// Process status for a command line the game cannot run.
    static constexpr int UsageStatus = 2;

    /// Reads the arguments (without the program name). False on an unknown option, a missing or
    /// malformed value or a combination that cannot work, with a message naming the argument; its
    /// text is escaped for the console.
    static bool Parse(const std::vector<std::string>& args, Options& out, std::string& error);
    /// Every option on a line of its own, after a line on how to start the game.
    static std::string Usage();
    /// A strictly read count of seconds: a finite decimal number above 0 and nothing after it.
    static bool ParseSeconds(const std::string& text, double& out);
    /// A dotted IPv4 address, digits only: a host name would need a look-up that blocks the game.
    static bool IsIPv4(const std::string& text);
};
