/*
 * Runs the match HUD inside a started arena and reads back what it shows: banner slots, scoreboard
 * digits, clock and visibility. Each test builds its own arena, whose first frame starts the
 * match, then raises game events directly or changes the match's state. A banner raised by an
 * event can be read at once, while scores and the clock are read after a frame has passed. Frames
 * last 1/60 s unless a test passes its own step, so a banner's length decides how many frames a
 * check has to wait.
 */
#include "Engine/UI/Canvas.h"
#include "Engine/UI/CanvasGroup.h"
#include "Engine/UI/GraphicRaycaster.h"
#include "Engine/UI/UiImage.h"
#include "Runtime/Screens/DigitText.h"
#include "Tests/Runtime/Screens/MatchScreensFixture.h"

#include <string>
#include <vector>

namespace {
using Phase = MatchManager::Phase;

// Searches by path on each call, so a test sees the box as it is now. The result is null when the
// path finds nothing, so the digits test asserts on it once before reading the sprite.
const UiImage* ClockBoxImage() {
    GameObject* go = GameObject::FindPath("MATCH_HUD/HUD_STATIC/SAFE_AREA/SCOREBOARD/hud_clock");
    return go ? go->GetComponent<UiImage>() : nullptr;
}
} // namespace

TEST_F(MatchScreensTest, TheMatchEnsuresOneHudOfTwoCanvasesThatTakeNoPointer) {
    ArenaScreens& a = Arena();
    ASSERT_NE(a.hud, nullptr);
    EXPECT_EQ(a.hud->gameObject().Name(), "MATCH_HUD");
    EXPECT_EQ(&a.hud->gameObject().GetScene(), &a.match->gameObject().GetScene()) << "goes with the arena";
    MatchHud::Ensure();
    EXPECT_EQ(SceneManager::FindObjectsOfType<MatchHud>().size(), 1u) << "a second Ensure makes none";
    for (const char* name : {"HUD_STATIC", "HUD_LIVE"}) {
        GameObject* go = GameObject::FindPath(std::string("MATCH_HUD/") + name);
        ASSERT_NE(go, nullptr) << name;
        EXPECT_EQ(go->GetComponent<GraphicRaycaster>(), nullptr) << name;
        EXPECT_FALSE(go->GetComponent<Canvas>()->Raycastable()) << name;
    }
    // The live canvas sorts one above the static one, so the digits draw over the clock box and
    // the rest of the fixed scoreboard.
    EXPECT_EQ(GameObject::Find("HUD_STATIC")->GetComponent<Canvas>()->sortingOrder, 20);
    EXPECT_EQ(GameObject::Find("HUD_LIVE")->GetComponent<Canvas>()->sortingOrder, 21);
}

// No frame runs between raising an event and reading the slot, so this also pins that the HUD
// fills its slot inside the event call.
TEST_F(MatchScreensTest, EachMatchEventShowsItsBannerInItsSlotForItsTime) {
    ArenaScreens& a = Arena();
    struct Case {
        const char* what;
        std::function<void()> raise;
        bool top;
        std::string sprite;
        Vector2 size;
        float seconds;
    };
    // The end banners' 1000 s outlasts the other lengths by far, so in practice the match leaving
    // its ended phase takes them down, not their timer.
    const std::vector<Case> cases = {
        {"countdown 3", [] { GameEvents::RaiseCountdown(3); }, false, "banner_count_3", MatchHud::CountSize,
         0.95f},
        {"countdown 1", [] { GameEvents::RaiseCountdown(1); }, false, "banner_count_1", MatchHud::CountSize,
         0.95f},
        {"go", [] { GameEvents::RaiseCountdown(0); }, false, "banner_count_go", MatchHud::GoSize, 0.9f},
        {"orange goal", [] { GameEvents::RaiseGoal("Orange", {}); }, false, "banner_goal_orange",
         MatchHud::WideSize, 2.6f},
        {"blue goal", [] { GameEvents::RaiseGoal("Blue", {}); }, false, "banner_goal_blue",
         MatchHud::WideSize, 2.6f},
        {"overtime", [] { GameEvents::RaiseOvertime(); }, true, "banner_overtime", MatchHud::WideSize * 0.7f,
         3.2f},
        {"blue wins", [] { GameEvents::RaiseMatchEnd("Blue"); }, false, "banner_victory", MatchHud::WideSize,
         1000.0f},
        {"orange wins", [] { GameEvents::RaiseMatchEnd("Orange"); }, false, "banner_defeat",
         MatchHud::WideSize, 1000.0f},
    };
    for (const Case& c : cases) {
        // Empties both slots before the next event. Without it the overtime banner would still be
        // in the top slot when "blue wins" expects that slot to have no name.
        a.hud->HideBanner();
        c.raise();
        const MatchHud::Slot& slot = c.top ? a.hud->TopSlot() : a.hud->MainSlot();
        const MatchHud::Slot& other = c.top ? a.hud->MainSlot() : a.hud->TopSlot();
        EXPECT_EQ(slot.name, c.sprite) << c.what;
        EXPECT_EQ(other.name, "") << c.what;
        EXPECT_TRUE(slot.r->gameObject().ActiveSelf()) << c.what;
        EXPECT_EQ(slot.r->sizeDelta.x, c.size.x) << c.what;
        EXPECT_EQ(slot.r->sizeDelta.y, c.size.y) << c.what;
        EXPECT_FLOAT_EQ(slot.length, c.seconds) << c.what;
        // Stops here when the sprite is missing, because the next line reads through the pointer.
        ASSERT_NE(slot.img->sprite, nullptr) << c.what << ": the drawn skin has it";
        EXPECT_EQ(slot.img->sprite->name, c.sprite) << c.what;
    }
}

TEST_F(MatchScreensTest, TheKickoffCountsThreeTwoOneGoInTheMainSlotAndOvertimeTakesTheTop) {
    ArenaScreens& a = Arena();
    // The arena has already run its first frame, so the list opens with banner_count_3 and not
    // with an empty name.
    std::vector<std::string> seen{a.hud->Banner()};
    for (int i = 0; i < 400; ++i) {
        ArenaScreens::Frame();
        // Only changes are recorded. A number lasts 0.95 s of its second, which leaves about three
        // empty frames before the next one, and those give the "" entries between the numbers.
        if (a.hud->Banner() != seen.back()) seen.push_back(a.hud->Banner());
    }
    // Each number shows a little under its second, so the slot is empty for a moment in between.
    EXPECT_EQ(seen, (std::vector<std::string>{"banner_count_3", "", "banner_count_2", "", "banner_count_1",
                                              "", "banner_count_go", ""}));

    // A tie at the end of the clock: overtime's banner on top while the kickoff counts in the main slot.
    a.Playing(1, 1, 0.02f);
    // 0.02 s on the clock is used up by the second frame of 1/60 s, so 20 frames are ample for the
    // tie to turn into overtime.
    ASSERT_GT(ArenaScreens::FramesUntil(
                  [&] { return a.match->Overtime() && a.hud->Banner() == "banner_count_3"; }, 20),
              0);
    EXPECT_EQ(a.hud->TopBanner(), "banner_overtime");
    // 70 frames are about 1.17 s: past the 3, which went at 0.95 s, and inside the 2, while the
    // overtime banner has some 2 s left.
    ArenaScreens::Frames(70);
    EXPECT_EQ(a.hud->TopBanner(), "banner_overtime") << "3.2 s outlast the count";
    EXPECT_EQ(a.hud->Banner(), "banner_count_2");
}

TEST_F(MatchScreensTest, DigitsAreSetOnTheFirstFrameAndOvertimeCountsUpBehindItsOwnBox) {
    ArenaScreens& a = Arena();
    EXPECT_EQ(a.hud->BlueShown(), "0");
    EXPECT_EQ(a.hud->ClockShown(), "3:00");
    EXPECT_EQ(a.hud->OrangeShown(), "0");
    EXPECT_TRUE(a.hud->ScoreboardVisible());
    ASSERT_NE(ClockBoxImage(), nullptr);
    EXPECT_EQ(ClockBoxImage()->sprite->name, "hud_clock");

    // The clock rounds up to whole seconds: one frame takes 65.2 to about 65.18, which shows as 66
    // s, or 1:06.
    a.Playing(2, 1, 65.2f);
    ArenaScreens::Frame();
    EXPECT_EQ(a.hud->BlueShown(), "2");
    EXPECT_EQ(a.hud->OrangeShown(), "1");
    EXPECT_EQ(a.hud->ClockShown(), "1:06");

    a.Playing(1, 1, 0.02f);
    ASSERT_GT(ArenaScreens::FramesUntil([&] { return a.match->Overtime(); }, 20), 0);
    // One more full frame in overtime before the HUD is read, so the check does not depend on
    // whether the match or the HUD updates first.
    ArenaScreens::Frame();
    EXPECT_EQ(a.hud->ClockShown(), "+0:00");
    EXPECT_TRUE(a.hud->OvertimeBox());
    EXPECT_EQ(ClockBoxImage()->sprite->name, "hud_clock_overtime");
    // Past the overtime kickoff's count, the clock runs up.
    ASSERT_GT(ArenaScreens::FramesUntil([&] { return a.hud->ClockShown() == "+0:01"; }, 400), 0);
    EXPECT_EQ(a.match->CurrentPhase(), Phase::Playing);

    a.match->NewMatch();
    ArenaScreens::Frame();
    EXPECT_EQ(a.hud->ClockShown(), "3:00");
    EXPECT_FALSE(a.hud->OvertimeBox());
    EXPECT_EQ(ClockBoxImage()->sprite->name, "hud_clock") << "the box swaps back";
}

TEST_F(MatchScreensTest, FreePlayPutsTheScoreboardAwayAndShowsNoGoalBanner) {
    ArenaScreens& a = Arena();
    a.match->StartFreePlayMode();
    ArenaScreens::Frame();
    EXPECT_FALSE(a.hud->ScoreboardVisible());
    EXPECT_FALSE(GameObject::FindPath("MATCH_HUD/HUD_LIVE/SAFE_AREA/SCOREBOARD_DIGITS"))
        << "the digits go too";
    // Clears the kickoff's own number, so that an empty slot after the goal can only mean that the
    // goal raised no banner.
    a.hud->HideBanner();
    // The argument names the goal the ball went into, so "Orange" gives the point to Blue.
    a.match->Goal("Orange");
    EXPECT_EQ(a.match->BlueScore(), 1);
    EXPECT_EQ(a.hud->Banner(), "");
    ArenaScreens::Frame();
    EXPECT_EQ(a.hud->BlueShown(), "0") << "free play leaves the digits alone";
    GameEvents::RaiseCountdown(2);
    EXPECT_EQ(a.hud->Banner(), "banner_count_2") << "kickoff numbers still show";

    a.match->NewMatch();
    ArenaScreens::Frame();
    EXPECT_TRUE(a.hud->ScoreboardVisible());
}

TEST_F(MatchScreensTest, TheEndBannerStaysWhileEndedAndGoesOnTheFirstFrameAfter) {
    ArenaScreens& a = Arena();
    // Without the results screen, which would put the HUD away, and with a human, the match stays ended.
    GameObject::Destroy(&a.results->gameObject());
    // Lets the destroyed results screen go before the match ends.
    ArenaScreens::Frame();
    ASSERT_TRUE(a.EndWith(2, 0));
    EXPECT_EQ(a.hud->Banner(), "banner_victory");
    // 80 steps of 0.25 s make 20 s, against 3.2 s for overtime, the longest of the timed banners,
    // and well short of the end banner's 1000 s.
    ArenaScreens::Frames(80, 0.25); // far beyond any timed banner
    EXPECT_EQ(a.match->CurrentPhase(), Phase::Ended);
    EXPECT_EQ(a.hud->Banner(), "banner_victory");
    EXPECT_TRUE(a.hud->MainSlot().r->gameObject().ActiveSelf());

    a.match->FreePlay(); // the phase leaves Ended without a new match
    ArenaScreens::Frame();
    EXPECT_EQ(a.hud->Banner(), "");
    EXPECT_FALSE(a.hud->MainSlot().r->gameObject().ActiveSelf());
}

TEST_F(MatchScreensTest, ANewMatchEmptiesBothSlotsAndShowsTheHudAgain) {
    ArenaScreens& a = Arena();
    // Overtime fills the top slot and the goal the main one, so the new match has both to empty.
    GameEvents::RaiseOvertime();
    GameEvents::RaiseGoal("Blue", {});
    a.hud->SetHidden(true);
    EXPECT_FALSE(GameObject::Find("HUD_STATIC")->GetComponent<Canvas>()->Enabled());
    EXPECT_FALSE(GameObject::Find("HUD_LIVE")->GetComponent<Canvas>()->Enabled());
    a.match->NewMatch();
    // Read before any frame: the HUD comes back and the top slot empties within the NewMatch call
    // itself.
    EXPECT_FALSE(a.hud->Hidden());
    EXPECT_TRUE(GameObject::Find("HUD_STATIC")->GetComponent<Canvas>()->Enabled());
    EXPECT_TRUE(GameObject::Find("HUD_LIVE")->GetComponent<Canvas>()->Enabled());
    EXPECT_EQ(a.hud->TopBanner(), "");
    // The new match's own countdown is the only banner after it.
    ArenaScreens::Frame();
    EXPECT_EQ(a.hud->Banner(), "banner_count_3");
}

TEST_F(MatchScreensTest, APauseHoldFreezesABannerAndOneShownWhileHiddenIsNeverSeen) {
    ArenaScreens& a = Arena();
    a.match->StartFreePlayMode();
    GameEvents::RaiseGoal("Blue", {}); // not shown in free play; the overtime banner serves as a timed one
    GameEvents::RaiseOvertime();
    ArenaScreens::Frames(60);
    const float shown = a.hud->TopSlot().t;
    EXPECT_NEAR(shown, 1.0f, 1e-3f);
    GameTime::Hold("pause", true);
    ArenaScreens::Frames(600);
    // Exact equality is meant: the held frames must add nothing at all to the banner's time.
    EXPECT_EQ(a.hud->TopSlot().t, shown);
    EXPECT_EQ(a.hud->TopBanner(), "banner_overtime");
    const CanvasGroup* g = a.hud->TopSlot().g.Get();
    EXPECT_FLOAT_EQ(g->alpha, 1.0f) << "frozen in full view";
    GameTime::Hold("pause", false);
    // 2.2 s of the 3.2 s are left, about 132 frames, so 200 is enough. Had the 600 held frames
    // counted, the banner would have been over long before.
    ASSERT_GT(ArenaScreens::FramesUntil([&] { return a.hud->TopBanner().empty(); }, 200), 0);
    // Emptying a slot leaves its time standing, so the end time can still be read here. The
    // tolerance is a little over one frame.
    EXPECT_NEAR(a.hud->TopSlot().t, 3.2f, 0.02f) << "the remaining time was kept";

    a.hud->SetHidden(true);
    GameEvents::RaiseCountdown(3);
    EXPECT_EQ(a.hud->Banner(), "banner_count_3") << "reported";
    EXPECT_FALSE(a.hud->MainSlot().r->gameObject().ActiveSelf());
    a.hud->SetHidden(false);
    // Two seconds, over twice the number's 0.95 s, so a banner merely waiting for the HUD to
    // return would have shown up by now.
    ArenaScreens::Frames(120);
    EXPECT_FALSE(a.hud->MainSlot().r->gameObject().ActiveSelf()) << "never seen";
    EXPECT_EQ(a.hud->Banner(), "banner_count_3") << "an unseen slot keeps its name until it is emptied";
    a.hud->HideBanner();
    EXPECT_EQ(a.hud->Banner(), "");
}

TEST_F(MatchScreensTest, BannersPopOnUnscaledTimeWhateverTheSlowMotion) {
    ArenaScreens& a = Arena();
    a.match->StartFreePlayMode();
    GameTime::SetSlow(0.1f);
    GameEvents::RaiseOvertime();
    // Held by reference, so the reads below follow the slot as the frames move it on.
    const MatchHud::Slot& slot = a.hud->TopSlot();
    EXPECT_FLOAT_EQ(slot.g->alpha, 0.0f) << "a new banner starts from nothing";
    ArenaScreens::Frames(6); // 0.1 s
    // On slowed time the six frames would have added only 0.01 s.
    EXPECT_NEAR(slot.t, 0.1f, 1e-4f);
    EXPECT_FLOAT_EQ(slot.g->alpha, 1.0f);
    EXPECT_GT(slot.r->transform().LocalScale().x, 1.0f) << "overshooting";
    // 191 frames in all are 3.18 s, just inside the 3.2 s. The two after them reach 3.22 s and
    // empty the slot.
    ArenaScreens::Frames(185); // 3.2 s in all, less a frame
    EXPECT_EQ(a.hud->TopBanner(), "banner_overtime");
    EXPECT_LT(slot.g->alpha, 0.1f) << "faded out by its end";
    ArenaScreens::Frames(2);
    EXPECT_EQ(a.hud->TopBanner(), "");
}

TEST_F(MatchScreensTest, AHudGoneWithItsArenaHearsNoMoreEventsAndTheNextArenaMakesANewOne) {
    ArenaScreens& a = Arena();
    ASSERT_NE(MatchHud::Instance(), nullptr);
    SceneManager::LoadScene(ArenaScene::Name);
    EXPECT_EQ(MatchHud::Instance(), nullptr) << "the old one is going";
    GameEvents::RaiseCountdown(3); // into nobody: an ASan run catches a HUD that stayed subscribed
    GameEvents::RaiseMatchEnd("Blue");
    // The new arena's first frame starts its match, which makes the new HUD.
    ArenaScreens::Frame();
    ASSERT_NE(MatchHud::Instance(), nullptr);
    // a.hud still holds the old HUD's address, so it may be compared here but no longer read
    // through.
    EXPECT_NE(MatchHud::Instance(), a.hud);
    EXPECT_EQ(SceneManager::FindObjectsOfType<MatchHud>().size(), 1u);
}
