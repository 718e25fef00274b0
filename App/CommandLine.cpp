/*
 * Turns the argument list into launch options and builds the usage text, both driven by one static
 * table. Parse looks each argument up with Find, takes the next argument as the value when the row
 * has a placeholder, and handles the row in a switch on its id. Results collect in a local Options
 * that is copied to the caller only after the last check, so a failed parse leaves the caller's
 * options as they were. Options that set no field here are merely recognised; Run hands the raw
 * arguments to Application::SetCommandLine.
 */
#include "App/CommandLine.h"

#include "Engine/Core/Log.h"
#include "Engine/Online/DeviceIdStore.h"
#include "Engine/Online/LobbyProtocol.h"

#include <fmt/format.h>

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

namespace {
// Selects the case in Parse. Several rows may share an id: a further online switch that needs no
// check here takes only a table row with NetSwitch.
enum class Id {
    Help,
    Headless,
    Seconds,
    Screenshot,
    DebugHud,
    Extra,
    Lobby,
    Profile,
    NetHost,
    NetJoin,
    NetQuick,
    /// the online switches whose values (if any) the launch options read themselves
    NetSwitch,
    FreshId,
};

// One row of the table. A non-null value steers parsing as well as help: Parse then takes the next
// argument whatever it looks like, so "-seconds -headless" fails as a malformed number and does
// not set headless.
struct Option {
    Id id;
    /// the spellings, the first one shown first
    std::vector<const char*> names;
    /// the value's placeholder in the usage text; nullptr for a switch
    const char* value;
    const char* help;
    /// compared ignoring letter case
    bool anyCase = false;
};

// Built on the first call and kept until the process ends, so the pointers Find returns stay
// valid. Row order is the order of the usage text.
const std::vector<Option>& Table() {
    static const std::vector<Option> options = {
        {Id::Help, {"-h", "-help", "--help"}, nullptr, "print this text and exit"},
        {Id::Headless,
         {"-headless"},
         nullptr,
         "no window, no audio: bots play the match as fast as the machine goes"},
        {Id::Seconds,
         {"-seconds"},
         "N",
         "stop after N seconds: real time in a window or online, else game time (400 by default)"},
        {Id::Screenshot,
         {"-screenshot"},
         "FILE.png",
         "in a window: write the last frame as a PNG and quit (frame 30 without -seconds)"},
        {Id::DebugHud, {"-debughud"}, nullptr, "start the match with its debug overlay on"},
        {Id::Extra,
         {"-extra"},
         "KEY=VALUE",
         "a launch extra, as phones pass them; repeatable (gfx=lite, mode=bots2v2, ...)"},
        {Id::Lobby,
         {"--lobby"},
         "HOST:PORT",
         "the lobby server for online play (else $VORBUND_LOBBY, else 127.0.0.1:7791)"},
        {Id::Profile,
         {"--profile"},
         "NAME",
         "the online identity of this process (else $VORBUND_PROFILE, else \"default\")"},
        {Id::NetHost, {"-nethost"}, nullptr, "host a room on the local network (UDP port 7790) in the arena"},
        {Id::NetJoin, {"-netjoin"}, "ADDRESS", "join the room of the host at that numeric IPv4 address"},
        {Id::NetQuick, {"-netquick"}, nullptr, "online quick match: join a waiting quick room or host one"},
        {Id::NetSwitch, {"-teams2"}, nullptr, "2v2 for -nethost and -netquick (a guest follows its host)"},
        {Id::NetSwitch, {"-netbot"}, nullptr, "online: a bot drives this device's car"},
        {Id::NetSwitch, {"-netauto"}, nullptr, "online host: start the match as soon as a guest is seated"},
        {Id::NetSwitch, {"-netready"}, nullptr, "online guest: mark this device ready in the room"},
        {Id::NetSwitch,
         {"-netstart"},
         "S",
         "online host: start once every seat has been ready S seconds (not a number: at once)"},
        {Id::NetSwitch, {"-netmatch"}, "S", "online: every match lasts S seconds (not a number: unchanged)"},
        {Id::NetSwitch, {"-netsit"}, "TEAM", "online guest: ask once for a free seat of Blue or Orange"},
        {Id::NetSwitch, {"-netlead"}, nullptr, "online: Blue starts every match one goal up"},
        {Id::NetSwitch,
         {"-netping"},
         "MS",
         "online test: add a round trip of MS whole milliseconds (0..10000)"},
        {Id::NetSwitch,
         {"-netloss"},
         "FRACTION",
         "online test: lose this share of unreliable messages (0..1)"},
        {Id::NetSwitch, {"-nethitch"}, "S", "online guest test: stall 300 ms every S seconds (at least 1)"},
        {Id::FreshId,
         {"-vbFreshId"},
         nullptr,
         "a new online identity: the device id is made anew (any case)",
         true},
    };
    return options;
}

// The sizes must match first, since std::equal reads as many characters from b as a has. The casts
// are needed because tolower is undefined for a negative char.
bool SameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Spellings must match in full and, without anyCase, in letter case: "-Headless" gives nullptr,
// while "-VBFRESHID" finds its row.
const Option* Find(const std::string& arg) {
    for (const Option& o : Table())
        for (const char* name : o.names)
            if (arg == name || (o.anyCase && SameIgnoringCase(arg, name))) return &o;
    return nullptr;
}

// For text the user typed. An option name that takes a value is printed bare in messages, as it
// has already matched a table spelling exactly.
std::string Quoted(const std::string& text) {
    return "'" + Log::Escape(text) + "'";
}
} // namespace

// inet_pton gives 1 only when the whole text is an address; the parsed result is dropped, as only
// the form matters here.
bool CommandLine::IsIPv4(const std::string& text) {
    in_addr address{};
    return inet_pton(AF_INET, text.c_str(), &address) == 1;
}

// Leaves out untouched on failure. Exponents count as decimal, so "1e2" gives 100.
bool CommandLine::ParseSeconds(const std::string& text, double& out) {
    double v = 0.0;
    const char* end = text.data() + text.size();
    // from_chars takes no sign, no spaces and no hexadecimal prefix: "+5", " 5" and "0x10" all fail.
    const auto [stop, error] = std::from_chars(text.data(), end, v, std::chars_format::general);
    // "5s" stops before end and fails. "inf" and "nan" parse without an error, hence isfinite; the
    // last test drops 0 and negative numbers.
    if (text.empty() || error != std::errc() || stop != end || !std::isfinite(v) || !(v > 0.0)) return false;
    out = v;
    return true;
}

// Stops at the first error, even after a help option. When an option repeats, the later value
// wins: "-seconds 5 -seconds 9" leaves 9.
bool CommandLine::Parse(const std::vector<std::string>& args, Options& out, std::string& error) {
    Options o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const Option* option = Find(arg);
        if (!option) {
            error =
                arg.starts_with("-") ? "unknown option " + Quoted(arg) : "unexpected argument " + Quoted(arg);
            return false;
        }
        std::string value;
        if (option->value) {
            if (i + 1 >= args.size()) {
                error = fmt::format("{} needs a value: {} {}", arg, arg, option->value);
                return false;
            }
            // Steps over the value so that the loop does not look it up as an option: for
            // "-seconds 9" at the start, i becomes 1 here and the loop goes on at 2.
            value = args[++i];
        }
        switch (option->id) {
        case Id::Help:
            o.help = true;
            break;
        case Id::Headless:
            o.headless = true;
            break;
        case Id::DebugHud:
            o.debugHud = true;
            break;
        case Id::Seconds:
            // As 0 is refused, loop.seconds == 0 can only mean that no time was given, which Run
            // and RunWindowed rely on for their defaults.
            if (!ParseSeconds(value, o.loop.seconds)) {
                error = fmt::format("{} takes a number of seconds above 0, not {}", arg, Quoted(value));
                return false;
            }
            break;
        case Id::Screenshot:
            // An empty path means "no screenshot" to the rest of the program, so accepting one
            // would silently drop the request.
            if (value.empty()) {
                error = fmt::format("{} needs a file name", arg);
                return false;
            }
            o.loop.screenshotPath = value;
            break;
        case Id::Lobby:
            if (!LobbyProtocol::ParseEndpoint(value)) {
                error = fmt::format("{} takes HOST:PORT, not {}", arg, Quoted(value));
                return false;
            }
            o.lobby = value;
            break;
        case Id::Profile:
            if (!DeviceIdStore::IsProfileName(value)) {
                error = fmt::format("{} takes 1 to 32 of A-Z a-z 0-9 _ -, not {}", arg, Quoted(value));
                return false;
            }
            o.profile = value;
            break;
        // Only the fact that the run is online is kept; without a window, Run uses it to choose
        // RunHeadlessOnline.
        case Id::NetHost:
        case Id::NetQuick:
            o.online = true;
            break;
        case Id::NetJoin:
            if (!IsIPv4(value)) {
                error = fmt::format("{} takes a numeric IPv4 address such as 127.0.0.1, not {}", arg,
                                    Quoted(value));
                return false;
            }
            o.online = true;
            break;
        // A value, if the row has one, has already been stepped over, and its content is not
        // checked here.
        case Id::NetSwitch:
        case Id::FreshId:
            break;
        case Id::Extra:
            // "=lite" has no key and "gfx" no equals sign, so both fail; "gfx=" passes with an
            // empty value.
            if (const auto eq = value.find('='); eq == 0 || eq == std::string::npos) {
                error = fmt::format("{} takes KEY=VALUE, not {}", arg, Quoted(value));
                return false;
            }
            break;
        }
    }
    // Checked after the loop so that the order of the two options does not matter. Help is exempt
    // because main then prints the usage and runs nothing.
    if (o.headless && !o.loop.screenshotPath.empty() && !o.help) {
        error =
            "-screenshot reads the window's last frame, and -headless opens no window: use one or the other";
        return false;
    }
    out = o;
    return true;
}

// Works in two passes, as the column width is known only once every row is built. The widest left
// side, "-screenshot FILE.png", has 20 characters, so "-headless" with 9 gets 11 spaces of padding
// before the two-space gap.
std::string CommandLine::Usage() {
    std::vector<std::pair<std::string, const char*>> rows;
    size_t width = 0;
    for (const Option& o : Table()) {
        std::string left;
        for (const char* name : o.names)
            left += (left.empty() ? "" : ", ") + std::string(name);
        if (o.value) left += std::string(" ") + o.value;
        // Must come before the move below, after which the content of left is unspecified.
        width = std::max(width, left.size());
        rows.emplace_back(std::move(left), o.help);
    }
    std::string text =
        "Usage: vorbund [options]\nWithout options the game opens in a window; without a display "
        "it runs headless.\n\nOptions:\n";
    for (const auto& [left, help] : rows)
        text += fmt::format("  {:<{}}  {}\n", left, width, help);
    return text;
}
