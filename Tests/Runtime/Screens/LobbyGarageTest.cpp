// The garage in the lobby as the game starts it: tabs, stepping, the preview colour, and equipping into
// the stored settings.
#include "Engine/Core/GameObject.h"
#include "Engine/UI/UiImage.h"
#include "Runtime/Match/GameSettings.h"
#include "Tests/Runtime/Screens/LobbyFixture.h"

namespace {
// Adds the way into the garage to the lobby fixture. The tests get a lobby whose garage is already
// open.
class GarageTest : public LobbyTest {
protected:
    // BootShown is set before Open so that the lobby skips its splash. The one frame lets the
    // lobby start up before its button is pressed.
    LobbyMenu* Garage() {
        GameFlow::BootShown = true;
        LobbyMenu* lobby = Open();
        Frames(1, Dt);
        Press(lobby->GarageButton());
        return lobby;
    }
    // A null component counts as inactive. Only the object's own switch is read, so a hidden
    // parent does not change the answer.
    static bool Active(const Component* c) { return c && c->gameObject().ActiveSelf(); }
};
} // namespace

TEST_F(GarageTest, ArrowsWrapAroundOnBothTabs) {
    LobbyMenu* lobby = Garage();
    struct Row {
        bool balls;
        int from, step, to;
    };
    // There are three cars and two balls, so stepping +1 from car 2 gives 0 and -1 from ball 0
    // gives 1. The row from 1 to 2 is a plain step that must not wrap.
    const Row rows[] = {{false, 2, +1, 0}, {false, 0, -1, 2}, {false, 1, +1, 2}, {true, 0, -1, 1}, {true, 1, +1, 0}};
    for (const Row& row : rows) {
        // The tab goes first, because the index picked next counts within that tab's list.
        lobby->SetTab(row.balls);
        lobby->SelectItem(row.from);
        lobby->Step(row.step);
        EXPECT_EQ(lobby->SelectedItem(), row.to) << row.balls << " " << row.from << " " << row.step;
        const std::string& id = lobby->Ids()[static_cast<size_t>(row.to)];
        LobbyStage* stage = lobby->Stage();
        // The model on the stage has to follow the selection, not just the index in the menu.
        EXPECT_EQ(row.balls ? stage->ShownBall() : stage->ShownCar(), id);
    }
}

TEST_F(GarageTest, TheBallsTabHidesTheThirdCardAndTheColourToggles) {
    LobbyMenu* lobby = Garage();
    // These two checks show that the card and toggle are visible on the cars tab, so the later
    // checks prove that the tab switch hid them.
    EXPECT_TRUE(Active(lobby->ItemCard(2)));
    EXPECT_TRUE(Active(lobby->ToggleBluePicture()));
    Press(lobby->BallsTabButton());
    EXPECT_TRUE(lobby->BallsTab());
    EXPECT_FALSE(Active(lobby->ItemCard(2)));
    EXPECT_FALSE(Active(lobby->ToggleBluePicture()));
    EXPECT_FALSE(Active(lobby->ToggleOrangePicture()));
    EXPECT_EQ(lobby->ItemThumb(1)->sprite->name, "garage_ball_silver");
    EXPECT_EQ(lobby->Stage()->ShownBall(), "ball01");
}

TEST_F(GarageTest, EquipMovesTheBadgeSavesOnceLogsAndTheGarageReopensOnBlueCars) {
    LobbyMenu* lobby = Garage();
    EXPECT_EQ(lobby->SelectedItem(), 0); // the equipped "madar"
    EXPECT_FALSE(Active(lobby->EquipButton()));
    EXPECT_TRUE(Active(lobby->EquippedPicture()));
    int saves = 0;
    // The callback holds a reference to the local counter, so it is unsubscribed before the test
    // ends. That also keeps the later ball equip out of the count.
    const int sub = GameSettings::Changed.Subscribe([&] { ++saves; });
    LogCapture log;
    // Picking a card only previews it: the equip button replaces the equipped mark, and nothing is
    // saved until that button is pressed.
    Press(lobby->ItemCardButton(2));
    EXPECT_TRUE(Active(lobby->EquipButton()));
    EXPECT_FALSE(Active(lobby->EquippedPicture()));
    Press(lobby->OrangeButton());
    EXPECT_TRUE(lobby->Stage()->ShownOrange());
    EXPECT_EQ(lobby->Stage()->ShownCar(), "brisko");
    Press(lobby->EquipButton());
    GameSettings::Changed.Unsubscribe(sub);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(GameSettings::D().carId, "brisko");
    EXPECT_EQ(GameSettings::Load().carId, "brisko"); // in the store, not only in memory
    EXPECT_FALSE(Active(lobby->ItemBadge(0)));
    EXPECT_TRUE(Active(lobby->ItemBadge(2)));
    EXPECT_FALSE(Active(lobby->EquipButton()));
    EXPECT_TRUE(Active(lobby->EquippedPicture()));
    int lines = 0;
    for (const auto& l : log.lines)
        lines += l.text == "GARAGE equipped car brisko";
    EXPECT_EQ(lines, 1);

    // Equipping a ball must write only the ball. The car stored before has to survive the second
    // save.
    Press(lobby->BallsTabButton());
    Press(lobby->ItemCardButton(1));
    Press(lobby->EquipButton());
    EXPECT_EQ(GameSettings::Load().ballId, "ball02");
    EXPECT_EQ(GameSettings::Load().carId, "brisko");

    Press(lobby->BackGarage());
    EXPECT_EQ(lobby->Current(), LobbyMenu::Screen::Main);
    // Leaving the garage drops the orange preview but keeps the equipped car on the stage.
    EXPECT_EQ(lobby->Stage()->ShownCar(), "brisko");
    EXPECT_FALSE(lobby->Stage()->ShownOrange());
    Press(lobby->GarageButton());
    EXPECT_FALSE(lobby->BallsTab());
    EXPECT_FALSE(lobby->PreviewOrange());
    // Index 2 is "brisko", so the garage reopens on the equipped car and not on the first card.
    EXPECT_EQ(lobby->SelectedItem(), 2);
}
