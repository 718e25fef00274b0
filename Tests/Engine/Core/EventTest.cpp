/*
 * Checks that an Event calls its listeners in subscription order and copes with listeners that
 * unsubscribe, subscribe or throw while it is being raised. Each test records the calls and
 * compares them after Raise returns.
 */
#include "Engine/Core/Event.h"
#include "Tests/TestSupport.h"

#include <stdexcept>

TEST(EventTest, SubscriptionOrderAndUnsubscribe) {
    Event<int> e;
    std::vector<int> seen;
    const auto a = e.Subscribe([&](int v) { seen.push_back(v * 1); });
    e.Subscribe([&](int v) { seen.push_back(v * 10); });
    e.Raise(2);
    e.Unsubscribe(a);
    // A handle already removed and one never given out must both be ignored, leaving the second
    // listener in place.
    e.Unsubscribe(a);
    e.Unsubscribe(999);
    e.Raise(3);
    EXPECT_EQ(seen, (std::vector<int>{2, 20, 30}));
}

TEST(EventTest, ChangesDuringARaiseAreSafe) {
    Event<> e;
    std::vector<std::string> seen;
    // Declared ahead of the lambdas, which capture them by reference and read the handles only
    // when raised.
    Event<>::HandleId self = 0, victim = 0;
    self = e.Subscribe([&] {
        seen.push_back("self-removing");
        e.Unsubscribe(self);
        e.Subscribe([&] { seen.push_back("added"); });
    });
    e.Subscribe([&] {
        seen.push_back("remover");
        e.Unsubscribe(victim);
    });
    victim = e.Subscribe([&] { seen.push_back("victim"); });
    e.Subscribe([&] { seen.push_back("last"); });
    e.Raise();
    // The victim is removed before its turn and is skipped; the listener added during this raise
    // waits for the next one.
    EXPECT_EQ(seen, (std::vector<std::string>{"self-removing", "remover", "last"}));
    seen.clear();
    e.Raise();
    EXPECT_EQ(seen, (std::vector<std::string>{"remover", "last", "added"}));
}

TEST(EventTest, ThrowingListenerIsLoggedAndOthersStillRun) {
    Log::SetConsole(false);
    LogCapture log;
    Event<int> e;
    int after = 0;
    e.Subscribe([](int) { throw std::runtime_error("sound broke"); });
    e.Subscribe([&](int v) { after += v; });
    EXPECT_NO_THROW(e.Raise(5));
    EXPECT_EQ(after, 5);
    ASSERT_EQ(log.Count(LogLevel::Exception), 1);
    EXPECT_NE(log.lines.back().text.find("sound broke"), std::string::npos);
    Log::SetConsole(true);
}
