// The rules of one tick, driven without a window.
#include "game/rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

float justAbove(float value) {
    return std::nextafter(value, std::numeric_limits<float>::infinity());
}

float justBelow(float value) {
    return std::nextafter(value, -std::numeric_limits<float>::infinity());
}

Ball ballAt(float x, float y, float z) {
    Ball projectile = initialBall();
    projectile.body.x = x;
    projectile.body.y = y;
    projectile.body.z = z;
    return projectile;
}

Target boardAt(float x, float z) {
    Target board = initialTarget();
    board.origin.x = x;
    board.origin.z = z;
    return board;
}

bool boardIsWhite(const Target& board) {
    for (const Vertex& corner : board.corners) {
        if (corner.r != 1.0f || corner.g != 1.0f || corner.b != 1.0f || corner.a != 1.0f) {
            return false;
        }
    }
    return true;
}

TEST(FloorLimit, HoldsTheBallAboveHalfAUnit) {
    struct Case {
        float height;
        float expected;
    };
    const Case cases[] = {
        {0.0f, 0.6f},                        // where the ball starts
        {0.5f, 0.6f},                        // not greater than 0.5
        {justAbove(0.5f), justAbove(0.5f)},  // already above
        {-3.0f, 0.6f},                       // far below the floor
        {0.6f, 0.6f},
        {7.0f, 7.0f},
    };
    for (const Case& c : cases) {
        for (const bool inFlight : {true, false}) {
            Ball projectile = ballAt(0.0f, 1.0f, c.height);
            projectile.inFlight = inFlight;
            applyFloorLimit(projectile);
            EXPECT_EQ(projectile.body.z, c.expected) << "height " << c.height << ", in flight " << inFlight;
        }
    }
}

TEST(BoardLine, SortsEveryBallIntoNotPastHitOrMiss) {
    struct Case {
        const char* what;
        float x, y, z;  // the ball
        float tx, tz;   // the board's centre
        Shot expected;
    };
    const Case cases[] = {
        {"at the line exactly", 5.0f, 50.0f, 0.6f, 0.0f, 0.0f, Shot::NotPast},
        {"well short", 5.0f, 20.0f, 9.0f, 0.0f, 0.0f, Shot::NotPast},
        {"just past the line, centred", 0.0f, justAbove(50.0f), 0.6f, 0.0f, 0.0f, Shot::Hit},
        {"right edge and top edge", 1.5f, 51.0f, 1.5f, 0.5f, 0.5f, Shot::Hit},
        {"left edge and bottom edge", -0.5f, 51.0f, -0.5f, 0.5f, 0.5f, Shot::Hit},
        {"just right of the board", justAbove(1.5f), 51.0f, 0.6f, 0.5f, 0.5f, Shot::Miss},
        {"just left of the board", justBelow(-0.5f), 51.0f, 0.6f, 0.5f, 0.5f, Shot::Miss},
        {"far to the side", 4.0f, 60.0f, 0.6f, 0.0f, 0.0f, Shot::Miss},
        {"over the board", 0.0f, 51.0f, justAbove(1.5f), 0.0f, 0.5f, Shot::Miss},
        {"high over the board", 0.0f, 80.0f, 9.0f, 0.0f, 0.0f, Shot::Miss},
        // The bounds are taken in double: 0.1f + 1 in single precision would
        // round up to 1.1f and let this ball in.
        {"double bounds sideways", 1.1f, 51.0f, 0.6f, 0.1f, 0.0f, Shot::Miss},
        // A board centred at -0.4 reaches up to just below 0.6.
        {"board at -0.4, ball at 0.6", 0.0f, 51.0f, 0.6f, 0.0f, -0.4f, Shot::Miss},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ball projectile = ballAt(c.x, c.y, c.z);
        projectile.acceleration.y = 0.001f;
        projectile.velocity = Vertex{0.01f, 0.3f, 0.02f, 0, 0, 0, 0};
        Target board = boardAt(c.tx, c.tz);

        EXPECT_EQ(resolveBoardLine(projectile, board), c.expected);

        switch (c.expected) {
            case Shot::NotPast:
                EXPECT_EQ(projectile.body.x, c.x);
                EXPECT_EQ(projectile.body.y, c.y);
                EXPECT_TRUE(projectile.inFlight);
                EXPECT_FALSE(boardIsWhite(board));
                break;
            case Shot::Hit:
                EXPECT_FALSE(projectile.inFlight);
                EXPECT_TRUE(boardIsWhite(board));
                EXPECT_EQ(projectile.body.x, c.x);  // a hit leaves the ball where it is
                EXPECT_EQ(projectile.body.z, c.z);
                break;
            case Shot::Miss:
                EXPECT_TRUE(projectile.inFlight);
                EXPECT_FALSE(boardIsWhite(board));
                EXPECT_EQ(projectile.body.x, 0.0f);
                EXPECT_EQ(projectile.body.y, 0.0f);
                EXPECT_EQ(projectile.body.z, 0.0f);
                EXPECT_EQ(projectile.acceleration.y, 0.0f);
                EXPECT_EQ(projectile.velocity.y, 0.0f);
                EXPECT_EQ(projectile.velocity.x, 0.01f);  // only the forward motion is cleared
                EXPECT_EQ(projectile.velocity.z, 0.02f);
                break;
        }
    }
}

TEST(BoardLine, KeepsJudgingTheHiddenBallAfterAHit) {
    Ball projectile = ballAt(0.0f, 51.0f, 0.6f);
    Target board = boardAt(0.0f, 0.0f);
    ASSERT_EQ(resolveBoardLine(projectile, board), Shot::Hit);

    // Still inside: the hit applies again and nothing changes.
    EXPECT_EQ(resolveBoardLine(projectile, board), Shot::Hit);
    EXPECT_EQ(projectile.body.y, 51.0f);

    // Pushed out sideways, the hidden ball goes back to the origin and stays hidden.
    projectile.body.x = 1.5f;
    EXPECT_EQ(resolveBoardLine(projectile, board), Shot::Miss);
    EXPECT_EQ(projectile.body.y, 0.0f);
    EXPECT_FALSE(projectile.inFlight);
    EXPECT_TRUE(boardIsWhite(board));

    // Back behind the line, the test no longer applies.
    EXPECT_EQ(resolveBoardLine(projectile, board), Shot::NotPast);
}

TEST(BoardJump, ComesOnEveryHundredthTickAndOnTheWrapToZero) {
    for (const std::uint32_t tick : {0u, 100u, 200u, 300u, 4294967200u}) {
        EXPECT_TRUE(isJumpTick(tick)) << tick;
    }
    for (const std::uint32_t tick : {1u, 99u, 101u, 250u, 4294967295u}) {
        EXPECT_FALSE(isJumpTick(tick)) << tick;
    }
}

TEST(BoardJump, PlacesTheBoardAtTheSineAndCosineOfTheTick) {
    struct Case {
        std::uint32_t tick;
        float x, z;
        float tolerance;
    };
    const Case cases[] = {
        {100, -0.5064f, 0.8623f, 1e-4f},
        {200, -0.8733f, 0.4872f, 1e-4f},
        {300, -0.9998f, -0.0221f, 1e-4f},
        {263000, 0.9f, std::cos(263000.0f), 1e-3f},   // the sine rounds to -1: to the other side
        {781900, -0.9f, std::cos(781900.0f), 1e-3f},  // the sine rounds to +1: to the other side
        {518900, std::sin(518900.0f), -0.9f, 1e-3f},  // the cosine rounds to -1: kept on its side
        {0, 0.0f, 0.9f, 0.0f},                        // the cosine is exactly 1
        // The whole unsigned count is the angle: read as a signed number or
        // in single precision these counts would give other places.
        {2147483700u, 0.39295062f, 0.91955960f, 1e-6f},
        {4294967200u, 0.95568752f, -0.29438293f, 1e-6f},
    };
    for (const Case& c : cases) {
        const BoardPlace place = boardPlaceAt(c.tick);
        EXPECT_NEAR(place.x, c.x, c.tolerance) << "tick " << c.tick;
        EXPECT_NEAR(place.z, c.z, c.tolerance) << "tick " << c.tick;
    }
    // Clamped values are exact.
    EXPECT_EQ(boardPlaceAt(263000).x, 0.9f);
    EXPECT_EQ(boardPlaceAt(781900).x, -0.9f);
    EXPECT_EQ(boardPlaceAt(518900).z, -0.9f);
    // A cosine just below 1 that rounds to 1.0 is not clamped.
    EXPECT_LT(std::cos(1044900.0), 1.0);
    EXPECT_EQ(boardPlaceAt(1044900).z, 1.0f);
}

TEST(TickRules, FirstTickLiftsTheBallAndCounts) {
    Ball projectile = initialBall();
    Target board = initialTarget();
    std::uint32_t ticks = 0;
    applyTickRules(projectile, board, ticks);
    EXPECT_EQ(ticks, 1u);
    EXPECT_EQ(projectile.body.z, 0.6f);
    EXPECT_EQ(projectile.body.y, 1.0f);
    EXPECT_EQ(board.origin.x, 0.0f);
    EXPECT_EQ(board.origin.y, 50.0f);
}

TEST(TickRules, TheBoardMovesOnlyOnJumpTicks) {
    Ball projectile = initialBall();
    Target board = initialTarget();
    std::uint32_t ticks = 0;
    for (int i = 0; i < 99; ++i) {
        applyTickRules(projectile, board, ticks);
        ASSERT_EQ(board.origin.x, 0.0f) << "tick " << ticks;
        ASSERT_EQ(board.origin.z, 0.0f) << "tick " << ticks;
    }
    applyTickRules(projectile, board, ticks);  // tick 100
    EXPECT_NEAR(board.origin.x, -0.5064f, 1e-4f);
    EXPECT_NEAR(board.origin.z, 0.8623f, 1e-4f);
    EXPECT_EQ(board.origin.y, 50.0f);
}

TEST(TickRules, TheCounterWrapsAndZeroIsAJumpTick) {
    Ball projectile = initialBall();
    Target board = boardAt(0.5f, 0.5f);
    std::uint32_t ticks = 4294967295u;
    applyTickRules(projectile, board, ticks);
    EXPECT_EQ(ticks, 0u);
    EXPECT_EQ(board.origin.x, 0.0f);
    EXPECT_EQ(board.origin.z, 0.9f);
}

TEST(TickRules, TheFloorLimitComesBeforeTheBoardLine) {
    // Low enough for a board centred at -0.9 until the floor lifts it to 0.6,
    // which is over that board's top edge.
    Ball projectile = ballAt(0.0f, 51.0f, 0.05f);
    Target board = boardAt(0.0f, -0.9f);
    std::uint32_t ticks = 7;
    applyTickRules(projectile, board, ticks);
    EXPECT_TRUE(projectile.inFlight);
    EXPECT_FALSE(boardIsWhite(board));
    EXPECT_EQ(projectile.body.y, 0.0f);
}

}  // namespace
