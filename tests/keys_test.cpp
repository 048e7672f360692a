// What each key does to the ball.
#include "controls/keys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/rules.h"
#include "scene/motion.h"

namespace {

// Aims at 2|value| + 1, which lies above any finite value, so the step goes up for negative input
// too: 1 steps toward 3 and gives about 1.0000001.
float oneStepAbove(float value) {
    return std::nextafter(value, 2.0f * std::fabs(value) + 1.0f);
}

Ball restingBall() {
    Ball projectile = initialBall();
    applyFloorLimit(projectile);  // as after the first tick: height 0.6
    return projectile;
}

void press(Ball& projectile, int key, int times) {
    for (int i = 0; i < times; ++i) {
        applySpecialKey(projectile, key);
    }
}

// Parentheses pick the count-and-value constructor; braces would be read as a list of two
// elements.
std::vector<int> repeated(int key, int times) {
    return std::vector<int>(static_cast<size_t>(times), key);
}

// Each press rounds its result back to single, so errors build up over a run. Up from 0.6, held as
// 0.60000002, gives 0.50000002, which rounds to 0.5.
TEST(ArrowKeys, StepInDoubleAndStoreInSingle) {
    struct Case {
        const char* what;
        std::vector<int> keys;
        float x, z;  // expected from (0, 0.6)
    };
    const Case cases[] = {
        {"ten Rights end one step above 1", repeated(kRightKey, 10), oneStepAbove(1.0f), 0.6f},
        {"ten Lefts end one step below -1", repeated(kLeftKey, 10), -oneStepAbove(1.0f), 0.6f},
        {"seven Rights end one step above 0.7", repeated(kRightKey, 7), oneStepAbove(0.7f), 0.6f},
        {"Down raises to one step above 0.7", {kDownKey}, 0.0f, oneStepAbove(0.7f)},
        {"Up lowers to exactly 0.5", {kUpKey}, 0.0f, 0.5f},
        // 0.1 stored in single precision, less 0.1 in double: not back to 0.
        {"Right then Left leaves a trace", {kRightKey, kLeftKey}, 1.4901161e-9f, 0.6f},
    };
    for (const Case& c : cases) {
        Ball projectile = restingBall();
        for (const int key : c.keys) {
            applySpecialKey(projectile, key);
        }
        // Compared exactly, since a tolerance would hide the one-step differences these cases are
        // about.
        EXPECT_EQ(projectile.body.x, c.x) << c.what;
        EXPECT_EQ(projectile.body.z, c.z) << c.what;
    }
}

// A tenth press would pass 1, as the case of ten Rights above shows.
TEST(ArrowKeys, NinePressesRightStayInsideABoardAtZero) {
    Ball projectile = restingBall();
    press(projectile, kRightKey, 9);
    EXPECT_NEAR(projectile.body.x, 0.9000001f, 1e-7f);
    EXPECT_LE(projectile.body.x, 1.0f);
}

// Up leaves exactly 0.5, and the floor limit lifts any height not above 0.5 back to 0.6.
TEST(ArrowKeys, UpAtRestIsUndoneByTheNextTicksFloorLimit) {
    Ball projectile = restingBall();
    applySpecialKey(projectile, kUpKey);
    applyFloorLimit(projectile);
    EXPECT_EQ(projectile.body.z, 0.6f);
}

TEST(Keys, SpaceLaunchesOnceAndLeavesTheVelocityAlone) {
    Ball projectile = restingBall();
    // A non-zero speed, so that a launch which reset it would show.
    projectile.velocity.y = 0.25f;
    applyKey(projectile, kSpaceKey);
    EXPECT_EQ(projectile.acceleration.y, 0.001f);
    // The second press must set the same value again; adding would give 0.002.
    applyKey(projectile, kSpaceKey);
    EXPECT_EQ(projectile.acceleration.y, 0.001f);
    EXPECT_EQ(projectile.velocity.y, 0.25f);
}

TEST(Keys, OtherKeysDoNothing) {
    const unsigned char otherKeys[] = {0, 13, 'a', 'Q', 255};
    for (const unsigned char key : otherKeys) {
        Ball projectile = restingBall();
        applyKey(projectile, key);
        EXPECT_EQ(projectile.acceleration.y, 0.0f) << int{key};
        EXPECT_FALSE(isQuitKey(key)) << int{key};
    }
    EXPECT_TRUE(isQuitKey(kEscapeKey));
    EXPECT_FALSE(isQuitKey(kSpaceKey));

    // 99 and 104 sit just outside GLUT's arrow codes, 100 to 103.
    for (const int key : {1, 12, 99, 104, 108, -1}) {  // F1, F12, page up, home...
        Ball projectile = restingBall();
        applySpecialKey(projectile, key);
        EXPECT_EQ(projectile.body.x, 0.0f) << key;
        EXPECT_EQ(projectile.body.z, 0.6f) << key;
    }
}

TEST(Keys, AfterAHitSpaceMovesNothingButArrowsMoveTheHiddenBall) {
    Ball projectile = restingBall();
    // A hit clears this flag. Space still stores its acceleration, but the motion step must leave
    // the ball at y 1.
    projectile.inFlight = false;
    applyKey(projectile, kSpaceKey);
    stepBall(projectile);
    EXPECT_EQ(projectile.acceleration.y, 0.001f);
    EXPECT_EQ(projectile.body.y, 1.0f);

    applySpecialKey(projectile, kRightKey);
    EXPECT_NEAR(projectile.body.x, 0.1f, 1e-7f);
    EXPECT_FALSE(projectile.inFlight);
}

}  // namespace
