// The built game as a player meets it: real key and mouse events into its
// window, judged by captures of what it shows. The cases every system shares
// are the table of play_cases.h; here they run on the Linux game, with what
// only it does.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include "checks.h"
#include "play_cases.h"
#include "support/game_process.h"
#include "support/scene_view.h"

namespace {

using namespace testing_support;

class Play : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(game.waitForWindow()) << game.stderrText(); }

    void TearDown() override {
        if (game.running()) {
            game.press(XK_Escape);
            game.waitForExit();
        }
    }

    ::testing::AssertionResult ballSeenAt(double x, double y, double z) {
        return testing_support::ballSeenAt(game, x, y, z);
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

    GameProcess game;
};

class PlayEverywhere : public Play, public ::testing::WithParamInterface<PlayCase> {};

TEST_P(PlayEverywhere, AsOnEverySystem) {
    GetParam().play(game, kPatience);
}

INSTANTIATE_TEST_SUITE_P(Linux, PlayEverywhere, ::testing::ValuesIn(kPlayCases), playCaseName);

TEST_F(Play, TheWindowOpensAtTheCornerLabelledForTheDesktop) {
    EXPECT_EQ(game.placement(), (Placement{0, 0, 600, 600}));
    // What a desktop matches to the game's entry and icon. The toolkit maps
    // the window as it creates it, so the labels may follow a moment later.
    EXPECT_TRUE(game.waitUntil([&] { return game.windowPid().has_value() && !game.windowClass().first.empty(); }));
    EXPECT_EQ(game.windowClass(), (std::pair<std::string, std::string>{"qx", "Qx"}));
    EXPECT_EQ(game.windowPid(), game.pid());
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

}  // namespace
