// Start-up time and peak memory of the game against a bare toolkit program
// that opens the same window and only clears and swaps; start-up time also
// against a toolkit program that makes the game's drawing calls alone, which
// tells the game's own start from what its first frame costs the renderer.
#include <X11/Xlib.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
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

// The value a `fraction` of the way up the sorted `values`: 0.5 the median,
// 0.25 and 0.75 the quartiles.
double quantile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5)];
}

double median(const std::vector<double>& values) {
    return quantile(values, 0.5);
}

// "median ms (quartiles)".
std::string spread(const std::vector<double>& values) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f ms (%.1f to %.1f)", median(values), quantile(values, 0.25),
                  quantile(values, 0.75));
    return text;
}

// Pixels that differ between two frames, or all of the larger one's when
// their sizes differ.
long differingPixels(const Frame& a, const Frame& b) {
    if (a.width() != b.width() || a.height() != b.height()) {
        return static_cast<long>(std::max(a.width() * a.height(), b.width() * b.height()));
    }
    long count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const Rgb p = a.at(x, y), q = b.at(x, y);
            count += p.r != q.r || p.g != q.g || p.b != q.b ? 1 : 0;
        }
    }
    return count;
}

// Milliseconds from the start of `program` to its first frame on screen:
// its window shown with the grey that all three programs clear to. The
// frame seen goes to `seen`.
double millisecondsToFirstFrame(const XServer& server, Display* display, const std::string& program, Frame& seen) {
    const auto start = Clock::now();
    Child child = Child::start({program}, {"DISPLAY=" + server.display()});
    while (Clock::now() - start < kPatience) {
        if (const auto window = findViewableWindow(display, "Qx")) {
            const Frame frame = captureWindow(display, *window);
            if (frame.width() > 0 && isBackgroundGrey(frame.at(2, 2))) {
                const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                child.kill(SIGTERM);
                seen = frame;
                return ms;
            }
        }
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

    // The three programs in turn, each round starting with the next one, so
    // that none is always the first after another's exit.
    XServer server;
    Display* display = XOpenDisplay(server.display().c_str());
    const std::string programs[] = {QX_EXECUTABLE, QX_REFERENCE_WINDOW, QX_BARE_WINDOW};
    std::vector<double> times[std::size(programs)];
    std::vector<Frame> seen(std::size(programs), Frame(0, 0));
    // One start of each first, not counted: it fills Mesa's shader cache, as
    // a player's earlier runs have, whatever state the cache was in.
    for (std::size_t which = 0; which < std::size(programs); ++which) {
        millisecondsToFirstFrame(server, display, programs[which], seen[which]);
    }
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t turn = 0; turn < std::size(programs); ++turn) {
            const std::size_t which = (turn + static_cast<std::size_t>(round)) % std::size(programs);
            times[which].push_back(millisecondsToFirstFrame(server, display, programs[which], seen[which]));
        }
    }
    XCloseDisplay(display);
    const std::vector<double>& game = times[0];
    const std::vector<double>& reference = times[1];
    const std::vector<double>& bare = times[2];

    const long gameKiB = gamePeakAfterTicks();
    const long bareKiB = barePeakAfterFrames();

    std::printf("start-up: median (quartiles) of %d runs each, in turn; memory: after %d ticks\n\n", rounds, kTicks);
    std::printf("| figure | game | bare window | game / bare | drawing alone | game / drawing |\n");
    std::printf("|---|---|---|---|---|---|\n");
    std::printf("| exec to first frame on screen | %s | %s | %.2f | %s | %.2f |\n", spread(game).c_str(),
                spread(bare).c_str(), median(game) / median(bare), spread(reference).c_str(),
                median(game) / median(reference));
    std::printf("| peak resident memory | %ld KiB | %ld KiB | %.3f | | |\n", gameKiB, bareKiB,
                static_cast<double>(gameKiB) / static_cast<double>(bareKiB));
    // The drawing alone is a fair reference only while it draws what the game does.
    std::printf("| pixels of the first frame seen that differ from the game's | | %ld | | %ld | |\n",
                differingPixels(seen[2], seen[0]), differingPixels(seen[1], seen[0]));
    return 0;
}
