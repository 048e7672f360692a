// What a player does with the game on every system, as one table: each case
// plays a game whose window is up, and the end-to-end tests of each system
// run the whole table on their own executable (play_test.cpp the Linux
// game, windows_test.cpp qx.exe under wine).
//
// Ticks run as fast as the machine allows, so every check waits for a state
// that must come whatever the frame rate, and a key whose effect cannot be
// seen is followed by one whose effect can: events are handled in order.
#pragma once

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>

#include "checks.h"
#include "support/game_process.h"
#include "support/scene_view.h"

namespace testing_support {

// Where the ball rests: at the start, and where a miss puts it.
inline constexpr double kStartY = 1.0;
inline constexpr double kMissY = 0.0;
inline constexpr double kRestHeight = 0.6;

// Waits until the ball is seen resting at (x, y, z).
inline ::testing::AssertionResult ballSeenAt(GameProcess& game, double x, double y, double z,
                                             std::chrono::milliseconds patience = kPatience) {
    if (game.waitForFrame([&](const Frame& f) { return showsBallAt(f, x, y, z); }, patience)) {
        return ::testing::AssertionSuccess();
    }
    const SceneView view = viewOf(game.capture());
    const WindowPoint expected = projectToWindow(x, y, z);
    return ::testing::AssertionFailure() << "ball never seen at (" << x << ", " << y << ", " << z << ") = ("
                                         << expected.x << ", " << expected.y << ") px; last seen at ("
                                         << view.ball.centreX() << ", " << view.ball.centreY() << ")";
}

// Waits until the board has been seen in `jumps` new places, one after the
// other: the last of them at least (jumps - 1) * 100 ticks after the first.
inline bool boardSeenJumping(GameProcess& game, int jumps, std::chrono::milliseconds patience = kPatience) {
    Box last = viewOf(game.capture()).board;
    for (int jump = 0; jump < jumps; ++jump) {
        const auto frame = game.waitForFrame(
            [&](const Frame& f) {
                const Box board = viewOf(f).board;
                return board.empty() != last.empty() || board.left != last.left || board.top != last.top;
            },
            patience);
        if (!frame) {
            return false;
        }
        last = viewOf(*frame).board;
    }
    return true;
}

// One case of the table: what it is called and what it plays. `patience`
// bounds each wait, longer where a system starts and stops programs slowly
// (wine) or runs the game slowly (an emulated processor).
struct PlayCase {
    const char* name;
    void (*play)(GameProcess& game, std::chrono::milliseconds patience);
};

inline const PlayCase kPlayCases[] = {
    {"OpensAtTheGamesSizeAndShowsTheStartScene",
     [](GameProcess& game, std::chrono::milliseconds patience) {
         EXPECT_EQ(game.title(), "Qx");
         const Placement where = game.placement();
         EXPECT_EQ(where.width, 600);
         EXPECT_EQ(where.height, 600);
         expectTheStartScene(game);
         EXPECT_TRUE(ballSeenAt(game, 0.0, kStartY, kRestHeight, patience));
     }},
    {"ArrowsMoveTheBall",
     [](GameProcess& game, std::chrono::milliseconds patience) {
         ASSERT_TRUE(ballSeenAt(game, 0.0, kStartY, kRestHeight, patience));
         game.press(XK_Right, 10);
         EXPECT_TRUE(ballSeenAt(game, 1.0, kStartY, kRestHeight, patience));
         game.press(XK_Left, 10);
         EXPECT_TRUE(ballSeenAt(game, 0.0, kStartY, kRestHeight, patience));
         game.press(XK_Down, 5);
         EXPECT_TRUE(ballSeenAt(game, 0.0, kStartY, kRestHeight + 0.5, patience));
         game.press(XK_Up, 5);
         EXPECT_TRUE(ballSeenAt(game, 0.0, kStartY, kRestHeight, patience));

         // Up at the resting height is undone by the floor: after it, one
         // Right shows the ball at the same height.
         game.press(XK_Up);
         game.press(XK_Right);
         EXPECT_TRUE(ballSeenAt(game, 0.1, kStartY, kRestHeight, patience));
     }},
    {"AMouseClickChangesNothing",
     [](GameProcess& game, std::chrono::milliseconds patience) {
         ASSERT_TRUE(ballSeenAt(game, 0.0, kStartY, kRestHeight, patience));
         for (const unsigned button : {1u, 2u, 3u}) {
             game.click(button);
         }
         game.press(XK_Right);
         ASSERT_TRUE(ballSeenAt(game, 0.1, kStartY, kRestHeight, patience));
         // A launched ball is still near the start for some ticks; two jumps
         // of the board take at least 100, which would carry it 5 units away.
         ASSERT_TRUE(boardSeenJumping(game, 2, patience)) << "the board stopped jumping";
         EXPECT_TRUE(showsBallAt(game.capture(), 0.1, kStartY, kRestHeight)) << "the ball moved after the clicks";
     }},
    {"ABallLaunchedOverTheBoardComesBack",
     [](GameProcess& game, std::chrono::milliseconds patience) {
         // Keys handled before the first tick would start from height 0,
         // which that tick's floor limit then lifts to 0.6: first the
         // resting ball.
         ASSERT_TRUE(ballSeenAt(game, 0.0, kStartY, kRestHeight, patience));
         game.press(XK_Down, 16);  // 2.2 high, over the board's highest top edge of 2
         ASSERT_TRUE(ballSeenAt(game, 0.0, kStartY, kRestHeight + 1.6, patience));
         game.press(XK_space);
         const auto end = game.waitForFrame(
             [](const Frame& f) { return showsHit(f) || showsBallAt(f, 0.0, kMissY, kRestHeight); }, patience);
         ASSERT_TRUE(end) << "the shot ended in neither a hit nor a miss";
         EXPECT_FALSE(showsHit(*end)) << "a ball over the board hit it";
     }},
    {"EscapeEndsTheGameWithCodeZero",
     [](GameProcess& game, std::chrono::milliseconds patience) {
         ASSERT_TRUE(ballSeenAt(game, 0.0, kStartY, kRestHeight, patience));
         game.press(XK_Escape);
         EXPECT_TRUE(endsWithCode(game, 0, patience));
     }},
    {"TheCloseRequestEndsTheGameWithCodeZero",
     [](GameProcess& game, std::chrono::milliseconds patience) {
         ASSERT_TRUE(ballSeenAt(game, 0.0, kStartY, kRestHeight, patience));
         game.sendCloseRequest();
         EXPECT_TRUE(endsWithCode(game, 0, patience));
     }},
};

// The case by its name, in the test's output.
inline void PrintTo(const PlayCase& playCase, std::ostream* out) {
    *out << playCase.name;
}

// The case's name, for the test's.
inline std::string playCaseName(const ::testing::TestParamInfo<PlayCase>& info) {
    return info.param.name;
}

}  // namespace testing_support
