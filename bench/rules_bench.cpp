// The cost of the game's rules, in nanoseconds per tick, with no drawing.
#include <benchmark/benchmark.h>

#include <vector>

#include "game/rules.h"
#include "scene/motion.h"
#include "support/headless_play.h"

namespace {

// A ball resting in front of the board, where both tests do their whole work.
Ball ballAtTheLine() {
    Ball projectile = initialBall();
    projectile.body.y = 50.5f;
    projectile.body.z = 0.6f;
    return projectile;
}

void floorLimitAndBoardLine(benchmark::State& state) {
    Ball projectile = ballAtTheLine();
    Target board = initialTarget();
    for (auto _ : state) {
        applyFloorLimit(projectile);
        benchmark::DoNotOptimize(resolveBoardLine(projectile, board));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(floorLimitAndBoardLine);

void boardJump(benchmark::State& state) {
    std::uint32_t tick = 0;
    for (auto _ : state) {
        tick += 100;
        benchmark::DoNotOptimize(boardPlaceAt(tick));
    }
}
BENCHMARK(boardJump);

void motionStep(benchmark::State& state) {
    Ball projectile = initialBall();
    projectile.acceleration.y = 1e-9f;
    for (auto _ : state) {
        stepBall(projectile);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(motionStep);

void wholeTick(benchmark::State& state) {
    Ball projectile = initialBall();
    Target board = initialTarget();
    std::uint32_t ticks = 0;
    for (auto _ : state) {
        applyTickRules(projectile, board, ticks);
        stepBall(projectile);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(wholeTick);

// A million ticks with a random key before each one, so that the branches
// of the rules and the keys cannot all be predicted. Reported per tick.
void millionTicksWithRandomKeys(benchmark::State& state) {
    constexpr int kTicks = 1'000'000;
    const std::vector<std::uint8_t> keys = testing_support::randomKeys(kTicks, 7);
    for (auto _ : state) {
        Ball projectile = initialBall();
        Target board = initialTarget();
        std::uint32_t ticks = 0;
        for (const std::uint8_t key : keys) {
            testing_support::playTick(projectile, board, ticks, key);
        }
        benchmark::DoNotOptimize(projectile);
    }
    state.SetItemsProcessed(state.iterations() * kTicks);
    state.counters["ns_per_tick"] = benchmark::Counter(static_cast<double>(state.iterations()) * kTicks,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(millionTicksWithRandomKeys)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
