// The game of another architecture's package (arm64, armhf, i386), played
// by the same harness and the same table of cases as the Linux game: under
// qemu's user-mode emulator, or natively through that architecture's own
// dynamic loader, with its libraries from the root file system it was built
// in (scripts/cross.sh).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checks.h"
#include "play_cases.h"
#include "support/game_process.h"

namespace {

using namespace testing_support;

const std::vector<std::string> kLauncher{QX_CROSS_LAUNCHER};
const std::vector<std::string> kEnvironment{QX_CROSS_ENVIRONMENT};

class CrossPlay : public ::testing::TestWithParam<PlayCase> {
protected:
    void SetUp() override { ASSERT_TRUE(game.waitForWindow()) << game.stderrText(); }

    void TearDown() override { game.quitIfRunning(); }

    GameProcess game{{}, kEnvironment, kLauncher, QX_CROSS_EXECUTABLE};
};

// An emulated processor runs the game at a few frames a second, the more
// slowly the busier the machine: a shot's few hundred ticks can take minutes.
constexpr std::chrono::milliseconds kEmulatedPatience = 10min;

TEST_P(CrossPlay, AsOnEverySystem) {
    GetParam().play(game, kEmulatedPatience);
}

INSTANTIATE_TEST_SUITE_P(QX_CROSS_ARCHITECTURE, CrossPlay, ::testing::ValuesIn(kPlayCases), playCaseName);

}  // namespace
