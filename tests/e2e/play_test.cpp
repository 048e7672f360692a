// The built game as a player meets it: real key and mouse events into its
// window, judged by captures of what it shows.
//
// Ticks run as fast as the machine allows, so every check waits for a state
// that must come whatever the frame rate, and a key whose effect cannot be
// seen is followed by one whose effect can: events are handled in order.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include "checks.h"
#include "support/game_process.h"
#include "support/scene_view.h"

namespace {

using namespace testing_support;

// Where the ball rests: at the start, and where a miss puts it.
constexpr double kStartY = 1.0;
constexpr double kMissY = 0.0;
constexpr double kRestHeight = 0.6;

class Play : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(game.waitForWindow()) << game.stderrText(); }

    void TearDown() override {
        if (game.running()) {
            game.press(XK_Escape);
            game.waitForExit();
        }
    }

    // Waits until the ball is seen resting at (x, y, z).
    ::testing::AssertionResult ballSeenAt(double x, double y, double z) {
        if (game.waitForFrame([&](const Frame& f) { return showsBallAt(f, x, y, z); })) {
            return ::testing::AssertionSuccess();
        }
        const SceneView view = viewOf(game.capture());
        const WindowPoint expected = projectToWindow(x, y, z);
        return ::testing::AssertionFailure()
               << "ball never seen at (" << x << ", " << y << ", " << z << ") = (" << expected.x << ", " << expected.y
               << ") px; last seen at (" << view.ball.centreX() << ", " << view.ball.centreY() << ")";
    }

    // Launches a ball resting away from where a miss puts it, and waits for
    // the shot to end: the board white, or the ball seen back at the origin.
    enum class Outcome { Hit, Miss, Neither };
    Outcome launch() {
        game.press(XK_space);
        std::optional<Frame> end =
            game.waitForFrame([&](const Frame& f) { return showsHit(f) || showsBallAt(f, 0.0, kMissY, kRestHeight); });
        if (!end) {
            return Outcome::Neither;
        }
        return showsHit(*end) ? Outcome::Hit : Outcome::Miss;
    }

    // Waits until the board has been seen in `jumps` new places, one after
    // the other: the last of them at least (jumps - 1) * 100 ticks after the
    // first.
    bool boardSeenJumping(int jumps) {
        Box last = viewOf(game.capture()).board;
        for (int jump = 0; jump < jumps; ++jump) {
            const auto frame = game.waitForFrame([&](const Frame& f) {
                const Box board = viewOf(f).board;
                return board.empty() != last.empty() || board.left != last.left || board.top != last.top;
            });
            if (!frame) {
                return false;
            }
            last = viewOf(*frame).board;
        }
        return true;
    }

    GameProcess game;
};

TEST_F(Play, OpensTheWindowAndShowsTheStartFrame) {
    EXPECT_EQ(game.title(), "Qx");
    EXPECT_EQ(game.placement(), (Placement{0, 0, 600, 600}));
    // What a desktop matches to the game's entry and icon. The toolkit maps
    // the window as it creates it, so the labels may follow a moment later.
    EXPECT_TRUE(game.waitUntil([&] { return game.windowPid().has_value() && !game.windowClass().first.empty(); }));
    EXPECT_EQ(game.windowClass(), (std::pair<std::string, std::string>{"qx", "Qx"}));
    EXPECT_EQ(game.windowPid(), game.pid());

    expectTheStartScene(game);
    EXPECT_TRUE(ballSeenAt(0.0, kStartY, kRestHeight));
}

TEST_F(Play, ArrowsMoveTheBall) {
    ASSERT_TRUE(ballSeenAt(0.0, kStartY, kRestHeight));
    game.press(XK_Right, 10);
    EXPECT_TRUE(ballSeenAt(1.0, kStartY, kRestHeight));
    game.press(XK_Left, 10);
    EXPECT_TRUE(ballSeenAt(0.0, kStartY, kRestHeight));
    game.press(XK_Down, 5);
    EXPECT_TRUE(ballSeenAt(0.0, kStartY, kRestHeight + 0.5));
    game.press(XK_Up, 5);
    EXPECT_TRUE(ballSeenAt(0.0, kStartY, kRestHeight));

    // Up at the resting height is undone by the floor: after it, one Right
    // shows the ball at the same height.
    game.press(XK_Up);
    game.press(XK_Right);
    EXPECT_TRUE(ballSeenAt(0.1, kStartY, kRestHeight));
}

TEST_F(Play, AMouseClickChangesNothing) {
    ASSERT_TRUE(ballSeenAt(0.0, kStartY, kRestHeight));
    for (const unsigned button : {1u, 2u, 3u}) {
        game.click(button);
    }
    game.press(XK_Right);
    ASSERT_TRUE(ballSeenAt(0.1, kStartY, kRestHeight));
    // A launched ball is still near the start for some ticks; two jumps of
    // the board take at least 100, which would carry it 5 units away.
    ASSERT_TRUE(boardSeenJumping(2)) << "the board stopped jumping";
    EXPECT_TRUE(showsBallAt(game.capture(), 0.1, kStartY, kRestHeight)) << "the ball moved after the clicks";
}

TEST_F(Play, LaunchUntilAHitThenNothingBringsTheBallBack) {
    ASSERT_TRUE(ballSeenAt(0.0, kStartY, kRestHeight));
    constexpr int kMostLaunches = 60;
    Outcome outcome = Outcome::Miss;
    int launches = 0;
    while (outcome == Outcome::Miss && launches < kMostLaunches) {
        // Off the centre first, so that a miss is seen as the ball's return.
        game.press(XK_Right);
        ASSERT_TRUE(ballSeenAt(0.1, launches == 0 ? kStartY : kMissY, kRestHeight));
        outcome = launch();
        ++launches;
        ASSERT_NE(outcome, Outcome::Neither) << "launch " << launches << " ended in neither a hit nor a miss";
    }
    ASSERT_EQ(outcome, Outcome::Hit) << "no hit in " << launches << " launches";
    ::testing::Test::RecordProperty("launches", launches);

    // After the hit no key brings a ball back, while the board keeps
    // jumping. A jump may put the board so low that the floor hides it, so
    // each frame is judged by what can be seen wherever the board stands.
    game.press(XK_space, 3);
    game.press(XK_Left, 3);
    game.press(XK_Down, 3);
    Box last = viewOf(game.capture()).board;
    int jumps = 0;
    // Two jumps of the board take at least 100 ticks after the keys.
    while (jumps < 2) {
        const auto frame = game.waitForFrame([&](const Frame& f) {
            const SceneView view = viewOf(f);
            return !showsAfterAHit(f) || view.board.empty() != last.empty() || view.board.left != last.left ||
                   view.board.top != last.top;
        });
        ASSERT_TRUE(frame) << "the board stopped jumping";
        ASSERT_TRUE(viewOf(*frame).ball.empty()) << "a ball came back after the hit";
        ASSERT_FALSE(viewOf(*frame).greenSeen) << "the board is no longer white";
        last = viewOf(*frame).board;
        ++jumps;
    }
}

TEST_F(Play, ABallLaunchedOverTheBoardComesBack) {
    // Keys handled before the first tick would start from height 0, which
    // that tick's floor limit then lifts to 0.6: first the resting ball.
    ASSERT_TRUE(ballSeenAt(0.0, kStartY, kRestHeight));
    game.press(XK_Down, 16);  // 2.2 high, over the board's highest top edge of 2
    ASSERT_TRUE(ballSeenAt(0.0, kStartY, kRestHeight + 1.6));
    EXPECT_EQ(launch(), Outcome::Miss);
}

TEST_F(Play, EscapeEndsTheGameWithCodeZero) {
    game.press(XK_Escape);
    const auto exit = game.waitForExit();
    ASSERT_TRUE(exit) << "still running after Esc";
    EXPECT_FALSE(exit->signalled);
    EXPECT_EQ(exit->code, 0);
}

}  // namespace
