// The real game under valgrind's memcheck, played for some thousands of
// ticks with keys in between: no memory error may show.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <iostream>

#include "support/game_process.h"

namespace {

using namespace testing_support;

// Under memcheck the software renderer's work per pixel dominates a tick, so
// the window is made small (a full -geometry is the toolkit's own option) to
// play thousands of ticks in a minute or two. The game's code runs the same
// at any size.
constexpr int kWindow = 150;
const std::string kGeometry = std::to_string(kWindow) + "x" + std::to_string(kWindow) + "+0+0";

// The board jumps every 100 ticks. A flying ball seen near the board can
// pass for a jump, so more are counted than the ticks strictly need.
constexpr int kJumps = 40;

// Everything is slower under valgrind, the start above all; the captures are
// spaced out so as not to take the server's time from the game.
constexpr std::chrono::milliseconds kSlowPatience = 600s;
constexpr std::chrono::milliseconds kPollInterval = 20ms;

// The board, green or white, in the top third of the window.
Box boardOf(const Frame& frame) {
    Box board;
    for (int y = 0; y < frame.height() / 3; ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            if (isBoardGreen(frame.at(x, y)) || isWhite(frame.at(x, y))) {
                board.add(x, y);
            }
        }
    }
    return board;
}

TEST(Memcheck, ThousandsOfTicksWithKeysShowNoMemoryError) {
    GameProcess game({"-geometry", kGeometry}, {},
                     {"valgrind", "--tool=memcheck", "--error-exitcode=99", "--leak-check=full",
                      "--show-leak-kinds=definite", "--errors-for-leak-kinds=definite", "--keep-debuginfo=yes",
                      "--num-callers=40", "--gen-suppressions=all", "--suppressions=" QX_VALGRIND_SUPPRESSIONS});
    ASSERT_TRUE(game.waitForWindow(kSlowPatience)) << game.stderrText();

    const auto started = std::chrono::steady_clock::now();
    const unsigned long keys[] = {XK_space, XK_Right, XK_Down, XK_Left, XK_Up, XK_a, XK_Right, XK_Left, XK_Up, XK_Down};
    Box board = boardOf(game.capture());
    for (int jump = 0; jump < kJumps; ++jump) {
        game.press(keys[jump % std::size(keys)]);
        const auto moved = game.waitForFrame(
            [&](const Frame& f) {
                const Box now = boardOf(f);
                return !now.empty() && (now.left != board.left || now.top != board.top);
            },
            kSlowPatience, kPollInterval);
        ASSERT_TRUE(moved) << "the board stopped jumping\n" << game.stderrText();
        board = boardOf(*moved);
    }
    std::cout << kJumps << " jumps of the board in "
              << std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started).count()
              << " s under memcheck\n";

    game.press(XK_Escape);
    const auto exit = game.waitForExit(kSlowPatience);
    ASSERT_TRUE(exit) << "still running after Esc";
    EXPECT_FALSE(exit->signalled);
    EXPECT_EQ(exit->code, 0) << "memcheck found errors:\n" << game.stderrText();
}

}  // namespace
