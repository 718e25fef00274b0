/*
 * Checks that a match socket registered by one signed-in player can be found by another through
 * the first player's user id, and no longer once it is withdrawn. The fixture turns the callback
 * lookup into a blocking call by pumping the world until the answer arrives.
 */
#include "Runtime/Net/LobbyRendezvous.h"

#include "Tests/Runtime/Net/OnlineLobbyWorld.h"

namespace {
class LobbyRendezvousTest : public OnlineLobbyTest {
protected:
    static std::optional<RelayRendezvous::Endpoint> Resolve(LobbyRendezvous& r, const std::string& user,
                                                            const std::string& socket) {
        std::optional<RelayRendezvous::Endpoint> at;
        bool done = false;
        r.Resolve(user, socket, [&](std::optional<RelayRendezvous::Endpoint> e) {
            at = e;
            done = true;
        });
        // A lookup that never answers fails here; without this check it would look the same as an
        // answer of "not found".
        EXPECT_TRUE(PumpUntil([&] { return done; }, 15.0));
        return at;
    }
};
} // namespace

TEST_F(LobbyRendezvousTest, AHostsMatchSocketIsFoundByItsUserIdUntilItIsWithdrawn) {
    auto host = Player("host"), guest = Player("guest");
    LobbyRendezvous hostSide(host->client), guestSide(guest->client, 0.5);
    EXPECT_FALSE(hostSide.Register("Vorbund", 5555)) << "nobody signed in yet";
    ASSERT_TRUE(host->SignIn() && guest->SignIn());
    ASSERT_TRUE(hostSide.Register("Vorbund", 5555));
    const std::optional<RelayRendezvous::Endpoint> at = Resolve(guestSide, host->lobby->UserId(), "Vorbund");
    ASSERT_TRUE(at.has_value());
    EXPECT_EQ(at->address, "127.0.0.1");
    EXPECT_EQ(at->port, 5555);
    EXPECT_FALSE(Resolve(guestSide, host->lobby->UserId(), "Other").has_value());
    hostSide.Unregister("Vorbund");
    // The condition never holds, so this just pumps for 0.2 seconds, which gives the withdrawal
    // time to take effect before the next lookup.
    PumpUntil([] { return false; }, 0.2);
    EXPECT_FALSE(Resolve(guestSide, host->lobby->UserId(), "Vorbund").has_value());
}
