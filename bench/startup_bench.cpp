// Start-up time and peak memory of the game against a bare toolkit program
// that opens the same window and only clears and swaps.
#include <X11/Xlib.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/game_process.h"
#include "support/scene_view.h"
#include "support/x_capture.h"
#include "support/x_server.h"

namespace {

using namespace testing_support;
using Clock = std::chrono::steady_clock;

// Ticks before memory is read: the board jumps every 100 of them.
constexpr int kBoardJumps = 30;
// Handed to the bare window as its frame count, so both programs have drawn about 30 * 100 = 3000
// frames when their memory is read.
constexpr int kTicks = kBoardJumps * 100;

// Sorts its own copy, so the caller's order stays. With 15 values it returns index 7, the eighth
// smallest; an even count would give the upper of the middle two. The list must not be empty.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Milliseconds from the start of `program` to its first frame on screen:
// its window shown with the grey that both programs clear to.
double millisecondsToFirstFrame(const XServer& server, Display* display, const std::string& program) {
    // The clock starts before the process does, so launching and loading the program count too.
    const auto start = Clock::now();
    Child child = Child::start({program}, {"DISPLAY=" + server.display()});
    while (Clock::now() - start < kPatience) {
        if (const auto window = findViewableWindow(display, "Qx")) {
            const Frame frame = captureWindow(display, *window);
            // A window can be viewable before anything is drawn in it, so the grey near its corner
            // is what marks the first frame. The width test keeps an empty capture from being
            // read.
            if (frame.width() > 0 && isBackgroundGrey(frame.at(2, 2))) {
                const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                child.kill(SIGTERM);
                return ms;
            }
        }
        // Each pass looks for the window afresh, and this pause limits how finely the time is
        // resolved, equally for both programs.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    std::fprintf(stderr, "%s never showed a frame\n", program.c_str());
    std::exit(1);
}

// Peak resident memory of a process, in KiB.
long peakResidentKiB(pid_t pid) {
    // The kernel keeps VmHWM as a high-water mark, so one late reading covers the process's life
    // so far, but it must be taken while the process still runs.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            // Skips the six characters of the label; stol then passes over the blanks and stops at
            // the unit.
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

// Counts ticks from outside by watching the board change place, one jump per 100 ticks.
long gamePeakAfterTicks() {
    GameProcess game;
    if (!game.waitForWindow()) {
        std::exit(1);
    }
    Box board = viewOf(game.capture()).board;
    for (int jump = 0; jump < kBoardJumps; ++jump) {
        const auto moved = game.waitForFrame([&](const Frame& f) {
            const Box now = viewOf(f).board;
            // A frame without a visible board is no jump.
            return !now.empty() && (now.left != board.left || now.top != board.top);
        });
        if (!moved) {
            std::exit(1);
        }
        board = viewOf(*moved).board;
    }
    return peakResidentKiB(game.pid());
}

long barePeakAfterFrames() {
    // The bare window turns white at frame kTicks, so a white pixel means that many frames are
    // drawn.
    GameProcess bare({std::to_string(kTicks)}, {}, {}, QX_BARE_WINDOW);
    if (!bare.waitForWindow() || !bare.waitForFrame([](const Frame& f) { return isWhite(f.at(2, 2)); })) {
        std::exit(1);
    }
    return peakResidentKiB(bare.pid());
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int rounds = quick ? 1 : 15;

    XServer server;
    Display* display = XOpenDisplay(server.display().c_str());
    std::vector<double> game, bare;
    // The two programs take turns, so drift in the machine's load touches both alike.
    for (int round = 0; round < rounds; ++round) {
        game.push_back(millisecondsToFirstFrame(server, display, QX_EXECUTABLE));
        bare.push_back(millisecondsToFirstFrame(server, display, QX_BARE_WINDOW));
    }
    XCloseDisplay(display);
    const double gameMs = median(game);
    const double bareMs = median(bare);

    const long gameKiB = gamePeakAfterTicks();
    const long bareKiB = barePeakAfterFrames();

    std::printf("start-up: median of %d alternating runs; memory: after %d ticks\n\n", rounds, kTicks);
    std::printf("| figure | game | bare window | ratio |\n|---|---|---|---|\n");
    std::printf("| exec to first frame on screen | %.1f ms | %.1f ms | %.2f |\n", gameMs, bareMs, gameMs / bareMs);
    std::printf("| peak resident memory | %ld KiB | %ld KiB | %.3f |\n", gameKiB, bareKiB,
                static_cast<double>(gameKiB) / static_cast<double>(bareKiB));
    return 0;
}
