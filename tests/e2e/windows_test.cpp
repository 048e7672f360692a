// qx.exe, cross-built for Windows, played under wine by the same harness as
// the Linux game: its own headless X server, real key events, its window
// captured and judged by pixels.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "checks.h"
#include "support/game_process.h"
#include "support/scene_view.h"

namespace {

using namespace testing_support;

// Starting wine in a new prefix takes many seconds; every later start, a few.
constexpr std::chrono::milliseconds kWinePatience = 120s;

const std::vector<std::string> kWineEnvironment = {
    "WINEPREFIX=" QX_WINE_PREFIX,
    "WINEDEBUG=-all",
    // No offers to install .NET or a browser engine: the game needs neither.
    "WINEDLLOVERRIDES=mscoree,mshtml=",
};

// Runs `argv` in the test's wine prefix and waits for its end, with a bound.
std::optional<Exit> runInWine(const std::vector<std::string>& argv, const std::vector<std::string>& unsetEnv = {},
                              std::string* errors = nullptr) {
    Child child = Child::start(argv, kWineEnvironment, unsetEnv, /*captureStderr=*/true);
    auto exit = child.waitFor(kWinePatience);
    if (errors != nullptr) {
        *errors = child.stderrText();
    }
    return exit;
}

// Stops everything wine still runs in the test's prefix, and waits for it.
void stopWine() {
    runInWine({QX_WINESERVER, "-k"});
    runInWine({QX_WINESERVER, "-w"});
}

class Windows : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // A prefix of its own, made once; its first start is the slow one.
        const auto started = std::chrono::steady_clock::now();
        const auto exit = runInWine({QX_WINE64, "wineboot", "--init"}, {"DISPLAY"});
        ASSERT_TRUE(exit && !exit->signalled && exit->code == 0) << "wine cannot start in " QX_WINE_PREFIX;
        // Wine's desktop process, started without a display, must not serve
        // the game's windows.
        stopWine();
        std::cout
            << "wine prefix ready in "
            << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count()
            << " ms\n";
    }

    void TearDown() override {
        game_.reset();
        // Whatever wine still runs in the prefix goes with the test's server.
        stopWine();
    }

    GameProcess& start(const std::vector<std::string>& args = {}) {
        game_ = std::make_unique<GameProcess>(args, kWineEnvironment, std::vector<std::string>{QX_WINE64},
                                              QX_WINDOWS_EXECUTABLE);
        return *game_;
    }

    // Starts the game and waits for its window, failing with what wine said.
    ::testing::AssertionResult startPlaying() {
        GameProcess& game = start();
        if (!game.waitForWindow(kWinePatience)) {
            return ::testing::AssertionFailure() << "wine did not show the game's window:\n" << game.stderrText();
        }
        return ::testing::AssertionSuccess();
    }

    bool ballSeenAt(double x, double y, double z) {
        return game_->waitForFrame([&](const Frame& f) { return showsBallAt(f, x, y, z); }).has_value();
    }

    std::unique_ptr<GameProcess> game_;
};

TEST_F(Windows, OpensTheWindowAndShowsTheStartFrame) {
    ASSERT_TRUE(startPlaying());
    EXPECT_EQ(game_->title(), "Qx");
    const Placement where = game_->placement();
    EXPECT_EQ(where.width, 600);
    EXPECT_EQ(where.height, 600);

    expectTheStartScene(*game_);
    EXPECT_TRUE(ballSeenAt(0.0, 1.0, 0.6));
}

TEST_F(Windows, ArrowsAndALaunchPlayAsOnLinux) {
    ASSERT_TRUE(startPlaying());
    ASSERT_TRUE(ballSeenAt(0.0, 1.0, 0.6));
    game_->press(XK_Right);
    ASSERT_TRUE(ballSeenAt(0.1, 1.0, 0.6));

    // A hit shows the white board and no ball; a miss, the ball back at the
    // origin, away from where it was launched.
    game_->press(XK_space);
    EXPECT_TRUE(game_->waitForFrame([](const Frame& f) { return showsHit(f) || showsBallAt(f, 0.0, 0.0, 0.6); }))
        << "the shot ended in neither a hit nor a miss";
}

TEST_F(Windows, EscapeEndsTheGameWithCodeZero) {
    ASSERT_TRUE(startPlaying());
    ASSERT_TRUE(ballSeenAt(0.0, 1.0, 0.6));
    game_->press(XK_Escape);
    EXPECT_TRUE(endsWithCode(*game_, 0, kWinePatience));
}

TEST_F(Windows, TheCloseRequestEndsTheGameWithCodeZero) {
    ASSERT_TRUE(startPlaying());
    ASSERT_TRUE(ballSeenAt(0.0, 1.0, 0.6));
    game_->sendCloseRequest();
    EXPECT_TRUE(endsWithCode(*game_, 0, kWinePatience));
}

TEST_F(Windows, ARefusedGeometryIsReportedWithCodeTwo) {
    start({"-geometry", "300x"});
    EXPECT_TRUE(endsWithCode(*game_, 2, kWinePatience));
    const std::string& message = game_->stderrText();
    EXPECT_NE(message.find("qx: cannot open a window of geometry \"300x\""), std::string::npos) << message;
}

TEST_F(Windows, ARefusedGeometryWithNowhereToWriteShowsAMessageBox) {
    // Started with standard error closed and from no console, as a desktop
    // starts a windowed program: the message comes in a box of its own.
    game_ = std::make_unique<GameProcess>(
        std::vector<std::string>{"-geometry", "300x"}, kWineEnvironment,
        std::vector<std::string>{"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&-", QX_WINE64}, QX_WINDOWS_EXECUTABLE);
    ASSERT_TRUE(game_->waitForWindow(kWinePatience)) << "no message box";
    const Placement box = game_->placement();
    EXPECT_LT(box.width, 600);
    EXPECT_LT(box.height, 300);
    // Its text is drawn in black on the box's grey.
    EXPECT_TRUE(game_->waitForFrame([](const Frame& f) {
        return boundsOf(f, [](Rgb c) { return c.r < 40 && c.g < 40 && c.b < 40; }).count > 200;
    }));
    EXPECT_TRUE(game_->running()) << "the box must wait for the user";
    game_->press(XK_Return);
    EXPECT_TRUE(endsWithCode(*game_, 2, kWinePatience));
}

TEST(WindowsWithoutADisplay, WineFailsClearlyAndDoesNotHang) {
    std::string errors;
    const auto exit = runInWine({QX_WINE64, QX_WINDOWS_EXECUTABLE}, {"DISPLAY"}, &errors);
    ASSERT_TRUE(exit) << "wine hangs without a display";
    EXPECT_FALSE(exit->signalled) << "signal " << exit->code;
    EXPECT_NE(exit->code, 0);
    EXPECT_FALSE(errors.empty()) << "no word of why";
    std::cout << "without a display wine said:\n" << errors;
    stopWine();
}

}  // namespace
