/*
 * Checks the drawn UI skin against what the screens ask for: names, places within the textures,
 * slice borders, pixel sizes, aspect ratios and visible ink. The fixture registers the content and
 * resets UiSkin's statics, after which UiSkin::Instance supplies the skin and UiSkin::Get looks
 * sprites up by name. A hand-written list of names stands on the other side of the comparison, so
 * adding or renaming a sprite on a screen means changing that list as well.
 */
#include "Content/ContentRegistry.h"
#include "Content/UiSkinArt.h"
#include "Engine/Core/Resources.h"
#include "Engine/Render/Texture.h"
#include "Engine/UI/UiSkin.h"
#include "Tests/TestSupport.h"

#include <set>

namespace {
class UiSkinArtTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Content is registered before the skin is first asked for, since Instance finds it under
        // its registered name.
        ContentRegistry::Register();
        // UiSkin keeps its state in statics that outlive a single test. Resetting them here keeps
        // a skin, or a failed lookup, of an earlier test from answering for this one.
        UiSkin::ResetStatics();
    }
    void TearDown() override {
        // Done before the base class takes its part down, the reverse of the order in SetUp, so
        // that no skin state is carried into the next test.
        UiSkin::ResetStatics();
        EngineTest::TearDown();
    }
};

// Every sprite name the screens use, written out by hand so that a typo on either side fails.
const char* const ScreenNames[] = {
    "button_round_normal", "button_round_pressed", "button_primary_normal", "button_primary_pressed",
    "button_secondary_normal", "button_secondary_pressed", "button_confirm_yes_normal", "button_confirm_yes_pressed",
    "button_danger_no_normal", "button_danger_no_pressed", "button_primary_disabled",
    "header_bar", "panel_small", "panel_big", "panel_popup", "card_normal", "card_selected", "tab_normal",
    "tab_selected",
    "icon_back_white", "icon_gear_white", "icon_pause_white", "icon_camera_white", "icon_camera_neon",
    "icon_controls_white", "icon_controls_neon", "icon_graphics_white", "icon_graphics_neon", "icon_audio_white",
    "icon_audio_neon", "icon_arrow_left_white", "icon_arrow_right_white", "icon_check_neon",
    "label_confirm_action", "label_yes", "label_no", "label_q_quit_match", "label_q_quit_game",
    "label_q_reset_settings", "label_q_sub_quit", "label_q_sub_see_you", "label_q_sub_undone",
    "label_garage", "label_settings", "label_play", "label_start", "label_select_mode", "label_1v1_vs_bot",
    "label_2v2_vs_bots", "label_online", "label_free_play", "label_sub_1v1", "label_sub_2v2", "label_sub_online",
    "label_sub_free_play", "label_match_loading", "label_loading", "label_you", "label_orange", "label_blue",
    "label_player_madar", "label_player_nasl", "label_player_brisko", "label_bot_madar", "label_bot_nasl",
    "label_bot_brisko", "label_cars", "label_balls", "label_madar", "label_nasl", "label_brisko", "label_ball_01",
    "label_ball_02", "label_equipped", "label_equip", "label_paused", "label_resume", "label_restart",
    "label_quit_to_lobby", "label_final_score", "label_lobby", "label_rematch", "label_st_waiting_host",
    "label_set_settings", "label_set_camera", "label_set_controls", "label_set_graphics", "label_set_audio",
    "label_set_reset_to_defaults", "label_set_field_of_view", "label_set_distance", "label_set_height",
    "label_set_stiffness", "label_set_ball_cam_at_start", "label_set_steering_sensitivity", "label_set_dead_zone",
    "label_set_response_curve", "label_set_steer_smoothing", "label_set_speed_steering",
    "label_set_counter_steer_help", "label_set_invert_air_pitch", "label_set_auto_gas", "label_set_left_handed",
    "label_set_button_size", "label_set_button_opacity", "label_set_show_touch_controls", "label_set_vibration",
    "label_set_quality", "label_set_frame_rate", "label_set_master", "label_set_effects", "label_set_off",
    "label_set_30_fps", "label_set_60_fps", "label_set_120_fps", "label_set_mobile", "label_set_pc",
    "label_set_live_preview",
    "hud_score_blue", "hud_score_orange", "hud_clock", "hud_clock_overtime",
    "banner_count_3", "banner_count_2", "banner_count_1", "banner_count_go", "banner_goal_blue",
    "banner_goal_orange", "banner_overtime", "banner_victory", "banner_defeat",
    "big_0", "big_1", "big_2", "big_3", "big_4", "big_5", "big_6", "big_7", "big_8", "big_9", "big_colon",
    "big_plus", "big_minus", "big_dot", "big_percent", "small_0", "small_1", "small_2", "small_3", "small_4",
    "small_5", "small_6", "small_7", "small_8", "small_9", "small_colon", "small_plus", "small_minus", "small_dot",
    "small_percent",
    "vorbund_small", "vorbund_big", "lobby_background", "boot_background", "loading_arena_background", "vs_strip",
    "loading_bar_frame", "loading_bar_fill", "mode_1v1_thumb", "mode_2v2_thumb", "mode_online_thumb",
    "mode_freeplay_thumb",
    "car_madar_blue", "car_madar_orange", "car_nasl_blue", "car_nasl_orange", "car_brisko_blue",
    "car_brisko_orange", "garage_car_madar", "garage_car_nasl", "garage_car_brisko", "garage_ball_classic",
    "garage_ball_silver",
    "divider", "slider_track", "slider_fill", "slider_handle", "toggle_on", "toggle_off", "stepper_left",
    "stepper_right",
    "stick_base_idle", "stick_knob_idle", "btn_jump_normal", "btn_boost_normal", "btn_drift_normal",
    "btn_cam_normal", "btn_roll_l_normal", "btn_roll_r_normal", "btn_jump_pressed", "btn_boost_pressed",
    "btn_drift_pressed", "btn_cam_pressed", "btn_roll_l_pressed", "btn_roll_r_pressed", "boost_ring_track",
    "boost_ring_fill", "boost_ring_full_glow",
    "label_team_size", "label_1v1", "label_2v2", "label_quick_match", "label_create_room", "label_join_room",
    "label_join", "label_room_code", "label_enter_code", "label_st_bots_fill", "label_st_signing_in",
    "label_st_offline", "label_st_searching", "label_st_share_code", "label_st_connecting", "label_st_failed",
    "label_st_full", "label_st_no_room", "label_st_no_players", "label_st_host_left",
    "label_room", "label_cancel", "label_ready", "label_bot", "label_player", "label_host", "label_not_ready",
    "label_tap_to_sit", "label_tap_to_move", "label_st_waiting", "label_st_waiting_ready", "label_st_press_ready",
    "label_st_press_start",
};
} // namespace

TEST_F(UiSkinArtTest, TheDrawnSkinHoldsEveryNameTheScreensUseOnceWithItsArt) {
    // Has to exist before Instance is called: the drawing summary is logged on the way to the
    // skin, and the count of Info lines further down expects to find it.
    LogCapture log;
    UiSkin* skin = UiSkin::Instance();
    ASSERT_NE(skin, nullptr) << "registered at start-up under \"UiSkin\"";
    std::set<std::string> names;
    for (const auto& s : skin->sprites) {
        // insert reports false in second when the name is already in the set, which is how a
        // sprite drawn twice is noticed. The set is used again at the end for the count.
        EXPECT_TRUE(names.insert(s->name).second) << "drawn twice: " << s->name;
        // An ASSERT, not an EXPECT, because the next checks read the texture's size through this
        // pointer.
        ASSERT_NE(s->texture, nullptr);
        EXPECT_GT(s->width, 0);
        // x and width describe a rectangle within the texture, so the right edge may touch the
        // texture's width but not pass it: x 100 with width 28 just fits a texture 128 wide. The
        // same holds for the height below.
        EXPECT_LE(s->x + s->width, s->texture->pixels.width) << s->name;
        EXPECT_LE(s->y + s->height, s->texture->pixels.height) << s->name;
    }
    // This direction only asks that the screens' names are present. A sprite that is drawn but not
    // in the list passes here.
    for (const char* n : ScreenNames)
        EXPECT_NE(UiSkin::Get(n), nullptr) << n;
    // Read after the lookups above on purpose: a name that was not found would have logged a line
    // of its own and raised the count above one.
    EXPECT_EQ(log.Count(LogLevel::Info), 1) << "no UISKIN missing line, only the drawing summary";
    // The set holds a name once however often it was drawn, so a duplicate cannot make up for a
    // listed name that was left out.
    EXPECT_EQ(names.size(), UiSkinArt::Names().size());
}

TEST_F(UiSkinArtTest, SlicedArtHasBordersAndSizedArtHasItsPixels) {
    // Sliced art is stretched between its borders while the corners keep their size; without a
    // border the whole picture would be stretched, corners included. The names must exist in the
    // skin, as the result is used without a null check; they are also part of ScreenNames, which
    // the case above looks up.
    for (const char* n : {"header_bar", "button_primary_normal", "button_round_normal", "card_normal", "tab_selected",
                          "panel_popup", "loading_bar_frame", "divider", "slider_track", "slider_fill", "toggle_on",
                          "toggle_off", "button_primary_disabled"})
        EXPECT_TRUE(UiSkin::Get(n)->HasBorder()) << n;
    EXPECT_FALSE(UiSkin::Get("loading_bar_fill")->HasBorder()) << "a filled image, not sliced";
    // Touch art at its on-screen size: diameter x 1.5 pixels.
    const std::pair<const char*, int> touch[] = {
        {"btn_jump_normal", 345}, {"btn_boost_normal", 255}, {"btn_drift_normal", 225}, {"btn_cam_normal", 165}};
    // The width in pixels is fixed by the table and SizeOf must give it back divided by 1.5: 345
    // pixels make 230 units, 255 make 170, 225 make 150 and 165 make 110. A change of that factor
    // has to reach both the art and SizeOf.
    for (const auto& [n, px] : touch) {
        EXPECT_EQ(UiSkin::Get(n)->width, px) << n;
        EXPECT_NEAR(UiSkin::SizeOf(UiSkin::Get(n).get()).x, px / 1.5f, 1e-3f) << n;
    }
    // Pictures stretched over a rect keep that rect's aspect.
    const std::tuple<const char*, float, float> aspect[] = {
        {"banner_victory", 1290, 315}, {"banner_count_3", 416, 448}, {"hud_clock", 290, 120},
        {"lobby_background", 2400, 1080}, {"mode_1v1_thumb", 356, 200}, {"label_q_quit_match", 420, 40}};
    for (const auto& [n, w, h] : aspect) {
        const auto s = UiSkin::Get(n);
        // The cast comes before the division, because whole-number division would turn 416 / 448
        // into 0. The tolerance is 2 percent of the expected ratio, not a fixed amount: for 1290
        // by 315 the ratio is about 4.10 and may be off by about 0.08, for 416 by 448 it is about
        // 0.93 and may be off by about 0.019.
        EXPECT_NEAR(static_cast<float>(s->width) / s->height, w / h, 0.02f * w / h) << n;
    }
    // Labels have ink: some pixel of the picture is opaque.
    const auto yes = UiSkin::Get("label_yes");
    int ink = 0;
    // The loops begin at the sprite's own corner and stay within its size, since Pixel takes
    // texture coordinates and the texture may be larger than the sprite. Starting at 0 could count
    // the ink of a neighbour.
    for (int y = yes->y; y < yes->y + yes->height; ++y)
        for (int x = yes->x; x < yes->x + yes->width; ++x)
            ink += yes->texture->pixels.Pixel(x, y).a > 0.9f;
    // The comparison above adds 1 for an opaque pixel and 0 otherwise. Asking for more than 50
    // keeps a few stray pixels from passing as text.
    EXPECT_GT(ink, 50);
}
