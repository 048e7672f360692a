// What the end-to-end tests check of the built game, on any system: how it
// ended, and the scene its window shows once it plays.
#pragma once

#include <gtest/gtest.h>

#include "support/game_process.h"
#include "support/scene_view.h"

namespace testing_support {

// Waits, up to `limit`, for the game to end with exit code `expected`.
inline ::testing::AssertionResult endsWithCode(GameProcess& game, int expected,
                                               std::chrono::milliseconds limit = kPatience) {
    const auto exit = game.waitForExit(limit);
    if (!exit) {
        return ::testing::AssertionFailure() << "still running";
    }
    if (exit->signalled) {
        return ::testing::AssertionFailure() << "killed by signal " << exit->code << "\n" << game.stderrText();
    }
    if (exit->code != expected) {
        return ::testing::AssertionFailure() << "exit code " << exit->code << "\n" << game.stderrText();
    }
    return ::testing::AssertionSuccess();
}

// A frame of `side` pixels sampled from a larger one of the same picture:
// what the window at the game's own size would show, for the same checks.
inline Frame sampledTo(const Frame& large, int side) {
    Frame small(side, side);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            small.at(x, y) = large.at(x * large.width() / side, y * large.height() / side);
        }
    }
    return small;
}

// The grey sky above and beside the far end of the floor, and the green
// board there.

// Waits for a frame that shows the board and checks the scene around it.
// The board jumps every 100 ticks, so only its size is fixed.
inline void expectTheStartScene(GameProcess& game) {
    const auto frame = game.waitForFrame([](const Frame& f) { return !viewOf(f).board.empty(); });
    ASSERT_TRUE(frame) << "the board never showed";
    for (const auto& [x, y] : {std::pair{2, 2}, std::pair{597, 2}, std::pair{100, 60}, std::pair{500, 60}}) {
        EXPECT_TRUE(isBackgroundGrey(frame->at(x, y))) << x << "," << y;
    }
    const SceneView view = viewOf(*frame);
    EXPECT_TRUE(view.greenSeen);
    // Wherever it stands, it is as wide as at the start, and the floor's far
    // edge cuts it there.
    const WindowRect atTheStart = boardSeenAt(0.0, 0.0);
    EXPECT_NEAR(view.board.width(), atTheStart.width(), 3);
    EXPECT_NEAR(view.board.bottom, atTheStart.bottom, 3);
}

}  // namespace testing_support
