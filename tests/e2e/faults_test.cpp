// What a desktop throws at the running game: resizes, a server that goes
// away, floods of keys and odd command lines. (The close request is one of
// the cases every system plays, play_cases.h.)
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "checks.h"
#include "support/game_process.h"
#include "support/scene_view.h"

namespace {

using namespace testing_support;

// How often each `-geometry` the toolkit serves is tried: a window built
// from a value the toolkit misreads takes its size from memory it never set,
// which may hold the expected size on one run and not on the next.
constexpr int kRepeats = 3;

bool quitWithEscape(GameProcess& game) {
    game.press(XK_Escape);
    return endsWithCode(game, 0);
}

TEST(Faults, AResizedWindowKeepsDrawingAndAnsweringKeys) {
    GameProcess game;
    ASSERT_TRUE(game.waitForWindow());
    game.resize(400, 300);
    ASSERT_TRUE(game.waitForFrame([](const Frame& f) { return f.width() == 400 && f.height() == 300; }));

    // The picture follows the new size: the ball's disc is seen at the new
    // centre once the toolkit has set the viewport to it. Raising the ball
    // then moves the disc up.
    const auto before = game.waitForFrame([](const Frame& f) {
        const Box ball = boundsOf(f, isWhite);
        return f.width() == 400 && !ball.empty() && std::abs(ball.centreX() - 200) <= 3;
    });
    ASSERT_TRUE(before);
    const int top = boundsOf(*before, isWhite).top;
    game.press(XK_Down, 5);
    EXPECT_TRUE(game.waitForFrame([&](const Frame& f) {
        const Box ball = boundsOf(f, isWhite);
        return !ball.empty() && ball.top < top - 5;
    }));
    EXPECT_TRUE(quitWithEscape(game));
}

TEST(Faults, TheServerGoingAwayEndsTheGameWithCodeOne) {
    // The toolkit reports the lost connection and ends the process with 1,
    // as the manual page says.
    GameProcess game;
    ASSERT_TRUE(game.waitForWindow());
    game.killServer();
    EXPECT_TRUE(endsWithCode(game, 1)) << "after losing its X server";
}

TEST(Faults, ABurstOfKeysLeavesTheGameResponsive) {
    GameProcess game;
    ASSERT_TRUE(game.waitForWindow());
    for (int i = 0; i < 2500; ++i) {
        game.press(i % 2 == 0 ? XK_Right : XK_Left);
        game.press(i % 2 == 0 ? XK_Down : XK_Up);
    }
    game.press(XK_Right, 3);
    EXPECT_TRUE(game.waitForFrame([](const Frame& f) { return showsBallAt(f, 0.3, 1.0, 0.6); }));
    EXPECT_TRUE(quitWithEscape(game));
}

// Runs the game through a shell that first applies `redirection` to it.
std::vector<std::string> shellApplying(const std::string& redirection) {
    return {"/bin/sh", "-c", "exec \"$0\" \"$@\" " + redirection};
}

TEST(Faults, AClosedStandardStreamDoesNotHangTheStart) {
    // With a standard descriptor closed, the X connection would take its
    // number, and the driver's first message would go into the protocol.
    for (const char* redirection : {"<&-", ">&-", "2>&-"}) {
        for (const std::vector<std::string>& env : {std::vector<std::string>{}, {"LIBGL_DEBUG=verbose"}}) {
            SCOPED_TRACE(std::string(redirection) + (env.empty() ? "" : " with " + env.front()));
            GameProcess game({}, env, shellApplying(redirection));
            ASSERT_TRUE(game.waitForWindow()) << "no window";
            EXPECT_TRUE(game.waitForFrame([](const Frame& f) { return showsBallAt(f, 0.0, 1.0, 0.6); }));
            EXPECT_TRUE(quitWithEscape(game));
        }
    }
}

TEST(Faults, BadToolkitOptionsPlayOrAreRefusedAsEachShould) {
    struct BadLine {
        std::vector<std::string> args;
        // How the one line of the refusal begins; empty where the game plays.
        std::string refusal;
    };
    const BadLine lines[] = {
        // Options freeglut does not know it passes over, with their values.
        {{"-bogus"}, ""},
        {{"-sync", "-bogus", "x"}, ""},
        // The option after -display is taken for the display's name.
        {{"-display", "-geometry"}, "qx: cannot open display \"-geometry\""},
    };
    for (const BadLine& line : lines) {
        SCOPED_TRACE(line.args.front() + (line.args.size() > 1 ? " " + line.args[1] : ""));
        GameProcess game(line.args);
        if (line.refusal.empty()) {
            ASSERT_TRUE(game.waitForWindow()) << game.stderrText();
            EXPECT_TRUE(game.waitForFrame([](const Frame& f) { return showsBallAt(f, 0.0, 1.0, 0.6); }));
            EXPECT_TRUE(quitWithEscape(game));
        } else {
            EXPECT_TRUE(endsWithCode(game, 1));
            const std::string& message = game.stderrText();
            EXPECT_EQ(message.rfind(line.refusal, 0), 0u) << message;
            EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
        }
    }
}

TEST(Geometry, APositionAloneOpensTheGamesOwnSizeThere) {
    for (int run = 0; run < kRepeats; ++run) {
        GameProcess game({"-geometry", "+100+100"});
        ASSERT_TRUE(game.waitForWindow()) << game.stderrText();
        EXPECT_EQ(game.placement(), (Placement{100, 100, 600, 600}));
        EXPECT_TRUE(game.waitForFrame([](const Frame& f) { return showsBallAt(f, 0.0, 1.0, 0.6); }));
        EXPECT_TRUE(quitWithEscape(game));
    }
}

TEST(Geometry, AFullValueIsHonoured) {
    for (int run = 0; run < kRepeats; ++run) {
        GameProcess game({"-geometry", "300x200+5+5"});
        ASSERT_TRUE(game.waitForWindow()) << game.stderrText();
        EXPECT_EQ(game.placement(), (Placement{5, 5, 300, 200}));
        EXPECT_TRUE(quitWithEscape(game));
    }
}

TEST(Geometry, LinesTheToolkitCannotServeAreRefusedWithCodeTwo) {
    struct Refusal {
        std::vector<std::string> args;
        std::string says;  // how the one line of the message begins
    };
    const auto geometry = [](const std::string& value) {
        return Refusal{{"-geometry", value}, "qx: cannot open a window of geometry \"" + value + "\""};
    };
    const Refusal refusals[] = {
        // An option last on the line, where the toolkit would find nothing
        // after it.
        {{"-geometry"}, "qx: -geometry needs a value"},
        {{"-display"}, "qx: -display needs a value"},
        {{"-sync", "-display"}, "qx: -display needs a value"},
        {{"-geometry", "+5+5", "-geometry"}, "qx: -geometry needs a value"},
        // Values that are no geometry, or whose size the toolkit cannot make.
        geometry("garbage"),
        geometry("0x0"),
        geometry("-1x-1"),
        geometry("99999x99999"),
        geometry("300x"),
        geometry("x300"),
        geometry(""),
        // X coordinates are 16-bit: these would wrap to another place.
        geometry("600x600+40000+0"),
        geometry("+65536+0"),
        geometry("+0+99999999999999999999"),
    };
    for (const Refusal& refusal : refusals) {
        std::string line;
        for (const std::string& arg : refusal.args) {
            line += " \"" + arg + "\"";
        }
        SCOPED_TRACE("qx" + line);
        GameProcess game(refusal.args);
        EXPECT_TRUE(endsWithCode(game, 2));
        const std::string& message = game.stderrText();
        EXPECT_EQ(message.rfind(refusal.says, 0), 0u) << message;
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    }
}

TEST(Geometry, TheRefusalShowsOnlyAReadableExcerpt) {
    const std::string hostile = "\x1b]0;owned\x07\x1b[2J" + std::string(100000, '9');
    GameProcess game({"-geometry", hostile});
    EXPECT_TRUE(endsWithCode(game, 2));
    const std::string& message = game.stderrText();
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message.substr(0, 300);
    EXPECT_LT(message.size(), 300u);
    EXPECT_TRUE(std::none_of(message.begin(), message.end() - 1, [](char c) {
        return static_cast<unsigned char>(c) < 0x20;
    })) << "control bytes reach the terminal";
    EXPECT_NE(message.find("\\x1b]0;owned\\x07\\x1b[2J999"), std::string::npos) << message;
    EXPECT_NE(message.find("999...\""), std::string::npos) << message;
}

TEST(Geometry, TheProgramsOwnNameIsNotAnOption) {
    // Started as "-geometry bogus": the name is no option, "bogus" no value.
    GameProcess game({"bogus"}, {}, {"/bin/bash", "-c", "exec -a -geometry \"$0\" \"$@\""});
    ASSERT_TRUE(game.waitForWindow()) << game.stderrText();
    EXPECT_TRUE(quitWithEscape(game));
}

}  // namespace
