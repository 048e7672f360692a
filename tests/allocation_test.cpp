// The game's rules and key effects allocate nothing, however long they run.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "controls/keys.h"
#include "game/rules.h"
#include "scene/motion.h"
#include "support/allocation_counter.h"

namespace {

TEST(Allocations, NoneWhileTheRulesAndKeysRunForManyTicks) {
    // Chosen before counting starts: which key, if any, comes before each tick.
    constexpr int kTicks = 2'000'000;
    std::mt19937 random(11);
    std::uniform_int_distribution<int> pick(0, 15);
    std::vector<std::uint8_t> keys(kTicks);
    for (std::uint8_t& key : keys) {
        key = static_cast<std::uint8_t>(pick(random));
    }
    Ball ball = initialBall();
    Target target = initialTarget();
    std::uint32_t ticks = 4294967295u - kTicks / 2;  // the counter wraps on the way

    const std::uint64_t before = testing_support::allocationCount();
    for (const std::uint8_t key : keys) {
        if (key < 4) {
            applySpecialKey(ball, kLeftKey + key);
        } else if (key == 4) {
            applyKey(ball, kSpaceKey);
        } else if (key == 5) {
            applyKey(ball, 'q');
        }
        applyTickRules(ball, target, ticks);
        stepBall(ball);
    }
    const std::uint64_t after = testing_support::allocationCount();

    EXPECT_EQ(after - before, 0u);
    // The counter itself works: a vector's buffer is one allocation.
    const std::vector<int> one(8);
    EXPECT_GE(testing_support::allocationCount(), after + 1);
}

}  // namespace
