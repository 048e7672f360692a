// The game's rules and key effects allocate nothing, however long they run.
#include <gtest/gtest.h>

#include <vector>

#include "support/allocation_counter.h"
#include "support/headless_play.h"

namespace {

TEST(Allocations, NoneWhileTheRulesAndKeysRunForManyTicks) {
    constexpr size_t kTicks = 2'000'000;
    const std::vector<std::uint8_t> keys = testing_support::randomKeys(kTicks, 11);
    Ball projectile = initialBall();
    Target board = initialTarget();
    std::uint32_t ticks = 4294967295u - kTicks / 2;  // the counter wraps on the way

    const std::uint64_t before = testing_support::allocationCount();
    for (const std::uint8_t key : keys) {
        testing_support::playTick(projectile, board, ticks, key);
    }
    const std::uint64_t after = testing_support::allocationCount();

    EXPECT_EQ(after - before, 0u);
    // The counter itself works: a vector's buffer is one allocation.
    const std::vector<int> one(8);
    EXPECT_GE(testing_support::allocationCount(), after + 1);
}

}  // namespace
