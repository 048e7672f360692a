// The game's full tick (rules, drawing and swap) against the baseline that no
// drawing program on the same renderer can go below: a frame that only
// clears and swaps, in the same window and context. The two run in
// alternating blocks, so that drift on a noisy machine touches both alike.
#include <GL/glut.h>
#include <GL/glx.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "game/game.h"
#include "scene/scene.h"
#include "support/allocation_counter.h"
#include "support/gl_frame.h"
#include "support/headless_play.h"
#include "support/x_server.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Settings {
    int rounds = 30;
    int framesPerBlock = 200;
};

// What one block of frames cost.
struct Block {
    double nsPerFrame;
    double allocationsPerFrame;
};

// Waits until the server has shown every frame sent so far.
void finishFrames() {
    glFinish();
    XSync(glXGetCurrentDisplay(), False);
}

template <typename DrawFrame>
Block timeBlock(int frames, DrawFrame drawFrame) {
    finishFrames();
    const std::uint64_t allocationsBefore = testing_support::allocationCount();
    const auto start = Clock::now();
    for (int i = 0; i < frames; ++i) {
        drawFrame();
    }
    finishFrames();
    const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    const auto allocations = testing_support::allocationCount() - allocationsBefore;
    return Block{ns / frames, static_cast<double>(allocations) / frames};
}

void baselineFrame() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glutSwapBuffers();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The game's own work in a tick, without drawing: a key effect, the rules
// and the motion step, on copies of the records so that the game's state is
// left alone. In nanoseconds per tick.
double ownWorkPerTick() {
    constexpr int kTicks = 2'000'000;
    const std::vector<std::uint8_t> keys = testing_support::randomKeys(kTicks, 3);
    Ball copy = ball;
    Target board = target;
    std::uint32_t ticks = frameCount;
    const auto start = Clock::now();
    for (const std::uint8_t key : keys) {
        testing_support::playTick(copy, board, ticks, key);
    }
    const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    volatile float keep = copy.body.x + board.origin.x;
    (void)keep;
    return ns / kTicks;
}

}  // namespace

int main(int argc, char** argv) {
    Settings settings;
    if (argc > 1 && std::strcmp(argv[1], "--quick") == 0) {
        settings = Settings{2, 10};
    }

    testing_support::sharedXServer();
    char name[] = "qx";
    char* toolkitArgs[] = {name, nullptr};
    initScene(1, toolkitArgs);
    if (!testing_support::waitUntilWindowShown()) {
        std::fprintf(stderr, "the window never showed\n");
        return 1;
    }
    timeBlock(settings.framesPerBlock, onTick);  // warm-up of both paths
    timeBlock(settings.framesPerBlock, baselineFrame);

    std::vector<double> game, bare, gameAllocations, bareAllocations;
    for (int round = 0; round < settings.rounds; ++round) {
        const Block tick = timeBlock(settings.framesPerBlock, onTick);
        const Block clear = timeBlock(settings.framesPerBlock, baselineFrame);
        game.push_back(tick.nsPerFrame);
        bare.push_back(clear.nsPerFrame);
        gameAllocations.push_back(tick.allocationsPerFrame);
        bareAllocations.push_back(clear.allocationsPerFrame);
    }
    const double gameNs = median(game);
    const double bareNs = median(bare);
    const double ownNs = ownWorkPerTick();
    const double share = 100.0 * ownNs / gameNs;

    std::printf("renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    std::printf("%d rounds of %d frames each, medians\n\n", settings.rounds, settings.framesPerBlock);
    std::printf("| figure | value |\n|---|---|\n");
    std::printf("| full tick of the game (rules, drawing, swap) | %.1f us |\n", gameNs / 1000);
    std::printf("| frame that only clears and swaps | %.1f us |\n", bareNs / 1000);
    std::printf("| ratio, game / baseline | %.2f |\n", gameNs / bareNs);
    std::printf("| game's own work per tick (a key, rules, motion) | %.1f ns |\n", ownNs);
    std::printf("| game's own share of a tick | %.5f %% (%s 0.1 %%) |\n", share, share < 0.1 ? "below" : "NOT below");
    std::printf("| heap allocations per game tick (toolkit and driver) | %.1f |\n", median(gameAllocations));
    std::printf("| heap allocations per clear-and-swap frame | %.1f |\n", median(bareAllocations));
    return 0;
}
