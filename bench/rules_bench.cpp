// The cost of the game's rules, in nanoseconds per tick, with no drawing.
#include <benchmark/benchmark.h>

#include <vector>

#include "game/rules.h"
#include "scene/motion.h"
#include "support/headless_play.h"

namespace {

// A ball resting in front of the board, where both tests do their whole work.
Ball ballAtTheLine() {
    Ball ball = initialBall();
    ball.body.y = 50.5f;
    ball.body.z = 0.6f;
    return ball;
}

void floorLimitAndBoardLine(benchmark::State& state) {
    Ball ball = ballAtTheLine();
    Target target = initialTarget();
    for (auto _ : state) {
        applyFloorLimit(ball);
        benchmark::DoNotOptimize(resolveBoardLine(ball, target));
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
    Ball ball = initialBall();
    ball.acceleration.y = 1e-9f;
    for (auto _ : state) {
        stepBall(ball);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(motionStep);

void wholeTick(benchmark::State& state) {
    Ball ball = initialBall();
    Target target = initialTarget();
    std::uint32_t ticks = 0;
    for (auto _ : state) {
        applyTickRules(ball, target, ticks);
        stepBall(ball);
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
        Ball ball = initialBall();
        Target target = initialTarget();
        std::uint32_t ticks = 0;
        for (const std::uint8_t key : keys) {
            testing_support::playTick(ball, target, ticks, key);
        }
        benchmark::DoNotOptimize(ball);
    }
    state.SetItemsProcessed(state.iterations() * kTicks);
    state.counters["ns_per_tick"] = benchmark::Counter(static_cast<double>(state.iterations()) * kTicks,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(millionTicksWithRandomKeys)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
