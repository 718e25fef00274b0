#pragma once
// The online session of the game with a real vorbund-lobbyd on loopback as its lobby service: rooms
// hosted online get real codes and go through the real relay rendezvous.
#include "Tests/Runtime/Net/NetSimWorld.h"
#include "Tests/Runtime/Net/OnlineLobbyWorld.h"

#include <chrono>
#include <functional>
#include <thread>

class OnlineSimWorld : public NetSimWorld {
protected:
    void SetUp() override {
        NetSimWorld::SetUp();
        ASSERT_NE(server.port, 0) << server.process->Seen();
        LobbyClient::Shared().allowEmbedded = false;
        LobbyClient::Shared().SetServer("127.0.0.1", server.port);
    }
    void TearDown() override {
        NetSimWorld::TearDown();
        OnlineLobby::Instance().Leave();
        LobbyClient::Shared().Disconnect();
        LobbyClient::Shared().allowEmbedded = true;
        OnlineLobby::ResetInstance();
    }
    /// Game frames on the real clock until done (or the time is up).
    static bool FramesUntil(const std::function<bool()>& done, double seconds) {
        return FramesOnRealClock(done, seconds, 0.05, 5);
    }

    LobbydProcess server;
};
