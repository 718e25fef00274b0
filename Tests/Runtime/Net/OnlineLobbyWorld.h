/*
 * Lets tests call the asynchronous lobby as if it were blocking. Each OnlinePlayer wrapper starts
 * an operation, pumps until its callback has stored the result, and returns that result. The
 * fixture owns the data folder, the log capture and the server process that the players connect
 * to, so players should not outlive it.
 */
#pragma once
#include "Engine/Online/LobbyClient.h"
#include "Runtime/Net/OnlineLobby.h"
#include "Tests/Server/LobbyTestSupport.h"
#include "Tests/TestSupport.h"

#include <memory>

/// One player of the online tests: its own lobby client and identity profile, as a second game
/// process would have.
struct OnlinePlayer {
    OnlinePlayer(std::uint16_t port, const std::string& profile) {
        client.SetServer("127.0.0.1", port);
        // Keeps a player from starting a server of its own when none answers, which the failure
        // tests rely on.
        client.allowEmbedded = false;
        // The other players stand for other machines: they wait as long as a loaded test run needs.
        client.connectSeconds = 5.0;
        client.requestSeconds = 15.0;
        lobby = std::make_unique<OnlineLobby>(client, profile);
    }
    bool SignIn() {
        bool done = false, ok = false;
        lobby->Login([&](bool result) {
            done = true;
            ok = result;
        });
        // False both when the sign-in fails and when no answer comes in time.
        return PumpUntil([&] { return done; }) && ok;
    }
    struct Quick {
        bool ok = false, hosting = false;
        std::string text;
    };
    Quick QuickMatch(int teams) {
        Quick q;
        bool done = false;
        // The callback's text is the room code when hosting and the host's user id when joining.
        lobby->Quick(teams, [&](bool ok, bool hosting, const std::string& text) {
            q = {ok, hosting, text};
            done = true;
        });
        EXPECT_TRUE(PumpUntil([&] { return done; }));
        return q;
    }
    /// (ok, text) of a room operation.
    std::pair<bool, std::string> Room(const std::function<void(OnlineLobby::TextDone)>& op) {
        // The "?" remains if the callback never runs, which tells a missing answer from an empty
        // one.
        std::pair<bool, std::string> result{false, "?"};
        int calls = 0;
        op([&](bool ok, const std::string& text) {
            result = {ok, text};
            ++calls;
        });
        EXPECT_TRUE(PumpUntil([&] { return calls > 0; }));
        // Pumps 20 ms more with a condition that never holds, so that a second completion would be
        // counted.
        PumpUntil([] { return false; }, 0.02);
        EXPECT_EQ(calls, 1) << "one completion per call";
        return result;
    }
    std::pair<bool, std::string> Host(int teams, bool quick) {
        return Room([&](OnlineLobby::TextDone d) { lobby->HostRoom(teams, quick, d); });
    }
    std::pair<bool, std::string> Join(const std::string& code) {
        return Room([&](OnlineLobby::TextDone d) { lobby->JoinCode(code, d); });
    }
    std::optional<std::string> Older(int teams) {
        std::optional<std::string> code;
        bool done = false;
        // An empty result means that no older room was found; it is not an error.
        lobby->FindOlderQuick(teams, [&](const std::optional<std::string>& c) {
            code = c;
            done = true;
        });
        EXPECT_TRUE(PumpUntil([&] { return done; }));
        return code;
    }

    // Declared before lobby, which is built on it: members are destroyed in reverse, so the client
    // outlives its user.
    LobbyClient client;
    std::unique_ptr<OnlineLobby> lobby;
};

/// A real vorbund-lobbyd on loopback, a data folder of the test's own, and quiet console.
class OnlineLobbyTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetConsole(false);
        Application::Reset();
        // Port 0 means the server did not come up; its output goes into the failure message.
        ASSERT_NE(server.port, 0) << server.process->Seen();
    }
    void TearDown() override {
        Application::Reset();
        Log::SetConsole(true);
    }
    std::unique_ptr<OnlinePlayer> Player(const std::string& profile, std::uint16_t port = 0) {
        // Port 0 stands for the fixture's own server; another value aims the player elsewhere.
        return std::make_unique<OnlinePlayer>(port ? port : server.port, profile);
    }
    bool Logged(const std::string& text) const {
        for (const auto& l : log.lines)
            if (l.text == text) return true;
        return false;
    }

    // Destroyed last, after the server and the log capture.
    TempDataDir data;
    LogCapture log;
    LobbydProcess server;
};
