// The game in a Wayland session, as most desktops now run: GNOME's
// compositor with Xwayland, through which the game, an X11 program, opens
// its window, and a session without it, where the game has no display.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <memory>

#include "checks.h"
#include "play_cases.h"
#include "support/game_process.h"
#include "support/process.h"
#include "support/wayland_session.h"

namespace {

using namespace testing_support;

class Wayland : public ::testing::Test {
protected:
    // Starts the game in the session, through Xwayland, and waits for its
    // window at the screen's corner: the compositor's frame there, the
    // game's 600 x 600 inside it.
    void play(const std::string& resources = {}) {
        game = GameProcess::onDisplay(session.xDisplay(), session.environment(), resources);
        ASSERT_TRUE(game->waitForWindow()) << game->stderrText();
    }

    // Where the compositor's frame puts the window's inside: its left and
    // top edges' widths.
    std::pair<long, long> frameCorner() {
        std::vector<unsigned long> extents;
        game->waitUntil([&] { return (extents = game->cardinals("_NET_FRAME_EXTENTS")).size() == 4; });
        return extents.size() == 4 ? std::pair<long, long>(extents[0], extents[2]) : std::pair<long, long>(-1, -1);
    }

    void TearDown() override {
        if (game) {
            game->quitIfRunning();
        }
        game.reset();
    }

    WaylandSession session;
    std::unique_ptr<GameProcess> game;
};

class WaylandPlay : public Wayland, public ::testing::WithParamInterface<PlayCase> {};

TEST_P(WaylandPlay, AsOnEverySystem) {
    play();
    const auto [left, top] = frameCorner();
    EXPECT_EQ(game->placement(), (Placement{static_cast<int>(left), static_cast<int>(top), 600, 600}));
    GetParam().play(*game, kPatience);
}

INSTANTIATE_TEST_SUITE_P(Xwayland, WaylandPlay, ::testing::ValuesIn(kPlayCases), playCaseName);

TEST(WaylandScale, AtTheDesktopsDoubleScaleTheWindowIsTwiceTheSizeWithTheSameScene) {
    // A monitor with room for the doubled window and the compositor's frame:
    // a window larger than the work area is the compositor's to shrink.
    WaylandSession session("1920x1440");
    auto game = GameProcess::onDisplay(session.xDisplay(), session.environment(), "Xft.dpi:\t192\n");
    ASSERT_TRUE(game->waitForWindow()) << game->stderrText();
    ASSERT_TRUE(game->waitUntil([&] { return game->placement().width == 1200; })) << game->placement();
    EXPECT_EQ(game->placement().height, 1200);
    const auto seen = [](double x) {
        return [x](const Frame& f) {
            return f.width() == 1200 && !viewOf(sampledTo(f, 600)).board.empty() &&
                   showsBallAt(sampledTo(f, 600), x, kStartY, kRestHeight, 3.0);
        };
    };
    EXPECT_TRUE(game->waitForFrame(seen(0.0))) << "no start scene at 1200 px";
    game->press(XK_Right);
    EXPECT_TRUE(game->waitForFrame(seen(0.1))) << "the arrow moved nothing";
    game->press(XK_Escape);
    EXPECT_TRUE(endsWithCode(*game, 0));
}

TEST_F(Wayland, WithoutAnXDisplayTheGameSaysSoAndEndsWithCodeOne) {
    // A Wayland session without Xwayland: WAYLAND_DISPLAY and no DISPLAY.
    Child qx = Child::start({QX_EXECUTABLE}, session.environment(), {"DISPLAY"}, /*captureStderr=*/true);
    const auto exit = qx.waitFor(kPatience);
    ASSERT_TRUE(exit) << "still running";
    EXPECT_FALSE(exit->signalled);
    EXPECT_EQ(exit->code, 1);
    EXPECT_EQ(qx.stderrText(), "qx: cannot open display \"\"\n");
}

}  // namespace
