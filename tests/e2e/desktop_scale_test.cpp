// The game on a desktop that scales its windows' content: the window takes
// the desktop's scale from the resource database (Xft.dpi, as the desktops
// set it), no larger than the screen, and shows the same scene in it.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <string>

#include "checks.h"
#include "play_cases.h"
#include "support/game_process.h"
#include "support/scene_view.h"

namespace {

using namespace testing_support;

struct Scale {
    const char* name;
    std::string resources;  // the resource database, empty for none
    int side;               // the window's side it gives
};

class DesktopScale : public ::testing::TestWithParam<Scale> {};

TEST_P(DesktopScale, TheWindowTakesItAndShowsTheSameScene) {
    const Scale& scale = GetParam();
    GameProcess game({}, {}, {}, QX_EXECUTABLE, scale.resources);
    ASSERT_TRUE(game.waitForWindow()) << game.stderrText();
    const Placement expected{0, 0, scale.side, scale.side};
    EXPECT_TRUE(game.waitUntil([&] { return game.placement() == expected; })) << game.placement();

    // The picture fills the window: at the game's own size, it is the scene
    // the camera model gives.
    const auto seen = [&](double x, const Frame& f) {
        if (f.width() != scale.side || f.height() != scale.side) {
            return false;
        }
        const Frame small = sampledTo(f, 600);
        return !viewOf(small).board.empty() && showsBallAt(small, x, kStartY, kRestHeight, 3.0);
    };
    const auto frame = game.waitForFrame([&](const Frame& f) { return seen(0.0, f); });
    ASSERT_TRUE(frame) << "no start scene at " << scale.side << " px";
    const SceneView view = viewOf(sampledTo(*frame, 600));
    const WindowRect atTheStart = boardSeenAt(0.0, 0.0);
    EXPECT_NEAR(view.board.width(), atTheStart.width(), 3);
    EXPECT_NEAR(view.board.bottom, atTheStart.bottom, 3);
    const int last = scale.side - 3;
    for (const auto& [x, y] : {std::pair{2, 2}, std::pair{last, 2}, std::pair{scale.side / 6, scale.side / 10},
                               std::pair{scale.side * 5 / 6, scale.side / 10}}) {
        EXPECT_TRUE(isBackgroundGrey(frame->at(x, y))) << x << "," << y;
    }
    game.press(XK_Right);
    EXPECT_TRUE(game.waitForFrame([&](const Frame& f) { return seen(0.1, f); })) << "the arrow moved nothing";
    game.press(XK_Escape);
    EXPECT_TRUE(endsWithCode(game, 0));
}

// The test's screen is 1280 x 1024: at 200 % the window fits its height.
const Scale kScales[] = {
    {"Unset", "", 600},
    {"At96", "Xft.dpi:\t96\n", 600},
    {"At144", "Xft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", 900},
    {"At192", "Xft.dpi:\t192\n", 1024},
};

std::string scaleName(const ::testing::TestParamInfo<Scale>& scale) {
    return scale.param.name;
}

INSTANTIATE_TEST_SUITE_P(X11, DesktopScale, ::testing::ValuesIn(kScales), scaleName);

TEST(DesktopScaleAndGeometry, ASizeFromTheCommandLineIsTakenAsWritten) {
    GameProcess game({"-geometry", "300x200+5+5"}, {}, {}, QX_EXECUTABLE, "Xft.dpi:\t192\n");
    ASSERT_TRUE(game.waitForWindow()) << game.stderrText();
    EXPECT_TRUE(game.waitForFrame([](const Frame& f) { return f.width() == 300 && f.height() == 200; }));
    EXPECT_EQ(game.placement(), (Placement{5, 5, 300, 200}));
    game.press(XK_Escape);
    EXPECT_TRUE(endsWithCode(game, 0));
}

}  // namespace
