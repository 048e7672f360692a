// The ball's motion step.
#include "scene/motion.h"

#include <gtest/gtest.h>

namespace {

// Steps a launched ball until it passes the board's line; returns how many
// steps that took.
int stepsToPassTheLine(Ball& projectile) {
    // Gravity plays no part here: the forward acceleration alone drives the ball, added to the
    // velocity on every step.
    projectile.acceleration.y = 0.001f;
    int steps = 0;
    // The ball has to be strictly beyond 50 to stop the loop. The cap ends a run that never gets
    // there, which then returns 10000 and fails the caller's comparison.
    while (!(projectile.body.y > 50.0f) && steps < 10000) {
        stepBall(projectile);
        ++steps;
    }
    return steps;
}

TEST(Motion, VelocityFirstThenPosition) {
    Ball projectile = initialBall();
    projectile.acceleration.y = 0.001f;
    stepBall(projectile);
    EXPECT_EQ(projectile.velocity.y, 0.001f);
    // Moving before accelerating would leave y at 1.0 after this first step.
    EXPECT_EQ(projectile.body.y, 1.0f + 0.001f);
    stepBall(projectile);
    EXPECT_EQ(projectile.velocity.y, 0.001f + 0.001f);
    EXPECT_NEAR(projectile.body.y, 1.003f, 1e-6f);
}

TEST(Motion, ALaunchPassesTheLineOnTheExpectedStep) {
    Ball fromStart = initialBall();
    // After n steps from rest the ball has covered 0.001 * n * (n + 1) / 2. It needs more than 49:
    // 312 steps give 48.828, 313 give 49.141. From y = 0 it needs more than 50, and 316 steps give
    // 50.086.
    EXPECT_EQ(stepsToPassTheLine(fromStart), 313);
    EXPECT_NEAR(fromStart.body.y, 50.141f, 1e-3f);
    EXPECT_NEAR(fromStart.velocity.y, 0.313f, 1e-4f);

    Ball fromAMiss = initialBall();
    fromAMiss.body.y = 0.0f;
    EXPECT_EQ(stepsToPassTheLine(fromAMiss), 316);
}

TEST(Motion, EveryAxisMoves) {
    Ball projectile = initialBall();
    projectile.acceleration = Vertex{0.5f, 0.25f, -1.0f, 0, 0, 0, 0};
    projectile.velocity = Vertex{1.0f, 0.0f, 2.0f, 0, 0, 0, 0};
    stepBall(projectile);
    EXPECT_EQ(projectile.velocity.x, 1.5f);
    EXPECT_EQ(projectile.velocity.z, 1.0f);
    EXPECT_EQ(projectile.body.x, 1.5f);
    EXPECT_EQ(projectile.body.y, 1.25f);
    EXPECT_EQ(projectile.body.z, 1.0f);
}

TEST(Motion, ABallOutOfFlightStaysPut) {
    Ball projectile = initialBall();
    projectile.inFlight = false;
    projectile.acceleration = Vertex{0.1f, 0.001f, 0.1f, 0, 0, 0, 0};
    projectile.velocity = Vertex{1.0f, 1.0f, 1.0f, 0, 0, 0, 0};
    stepBall(projectile);
    EXPECT_EQ(projectile.body.x, 0.0f);
    EXPECT_EQ(projectile.body.y, 1.0f);
    EXPECT_EQ(projectile.body.z, 0.0f);
    EXPECT_EQ(projectile.velocity.y, 1.0f);
}

}  // namespace
