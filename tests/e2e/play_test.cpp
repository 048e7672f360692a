// The built game as a player meets it: real key and mouse events into its
// window, judged by captures of what it shows. The cases every system shares
// are the table of play_cases.h; here they run on the Linux game, with what
// only it does.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "checks.h"
#include "play_cases.h"
#include "support/game_process.h"
#include "support/scene_view.h"

namespace {

using namespace testing_support;

class Play : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(game.waitForWindow()) << game.stderrText(); }

    void TearDown() override { game.quitIfRunning(); }

    ::testing::AssertionResult ballSeenAt(double x, double y, double z) {
        return testing_support::ballSeenAt(game, x, y, z);
    }

    // Launches a ball resting away from where a miss puts it, and waits for
    // the shot to end: the board white, or the ball seen back at the origin.
    enum class Outcome { Hit, Miss, Neither };
    Outcome launch() {
        game.press(XK_space);
        std::optional<Frame> end =
            game.waitForFrame([&](const Frame& f) { return showsHit(f) || showsBallAt(f, 0.0, kMissY, kRestHeight); });
        if (!end) {
            return Outcome::Neither;
        }
        return showsHit(*end) ? Outcome::Hit : Outcome::Miss;
    }

    GameProcess game;
};

class PlayEverywhere : public Play, public ::testing::WithParamInterface<PlayCase> {};

TEST_P(PlayEverywhere, AsOnEverySystem) {
    GetParam().play(game, kPatience);
}

INSTANTIATE_TEST_SUITE_P(Linux, PlayEverywhere, ::testing::ValuesIn(kPlayCases), playCaseName);

TEST_F(Play, TheWindowOpensAtTheCornerLabelledForTheDesktop) {
    EXPECT_EQ(game.placement(), (Placement{0, 0, 600, 600}));
    // What a desktop matches to the game's entry and icon. The toolkit maps
    // the window as it creates it, so the labels may follow a moment later.
    EXPECT_TRUE(game.waitUntil([&] { return game.windowPid().has_value() && !game.windowClass().first.empty(); }));
    EXPECT_EQ(game.windowClass(), (std::pair<std::string, std::string>{"qx", "Qx"}));
    EXPECT_EQ(game.windowPid(), game.pid());
}

// The colour classes the icon's picture is drawn in (share/icons' SVG).
enum class IconColour { Clear, Grey, Green, Teal, White, Other };

IconColour classify(unsigned long argb) {
    const auto alpha = (argb >> 24) & 0xff, r = (argb >> 16) & 0xff, g = (argb >> 8) & 0xff, b = argb & 0xff;
    const auto near = [](unsigned long v, unsigned long to) { return v + 24 >= to && v <= to + 24; };
    if (alpha == 0) {
        return IconColour::Clear;
    }
    if (alpha < 0xf0) {
        return IconColour::Other;
    }
    if (r > 0xd0 && g > 0xd0 && b > 0xd0) {
        return IconColour::White;
    }
    if (near(r, 0x80) && near(g, 0x80) && near(b, 0x80)) {
        return IconColour::Grey;
    }
    if (g > 0xd0 && r < 0x60 && b < 0xa0) {
        return IconColour::Green;
    }
    if (r < 0x20 && g > 0x50 && near(g, b)) {
        return IconColour::Teal;
    }
    return IconColour::Other;
}

TEST_F(Play, TheWindowCarriesTheGamesIconAtEverySize) {
    // Where the picture's parts stand, in 256ths of the side: the tile's
    // clear corner, the grey sky, the green board, the teal floor just below
    // it and the white ball.
    struct Sample {
        int x, y;
        IconColour colour;
    };
    const Sample samples[] = {{1, 1, IconColour::Clear},     {40, 40, IconColour::Grey},
                              {128, 64, IconColour::Green},  {128, 112, IconColour::Teal},
                              {128, 178, IconColour::White}, {254, 254, IconColour::Clear}};
    ASSERT_TRUE(game.waitUntil([&] { return !game.cardinals("_NET_WM_ICON").empty(); })) << "no _NET_WM_ICON";
    const std::vector<unsigned long> icon = game.cardinals("_NET_WM_ICON");
    std::vector<unsigned long> sides;
    for (size_t at = 0; at + 2 <= icon.size();) {
        const unsigned long width = icon[at], height = icon[at + 1];
        ASSERT_EQ(width, height) << "image " << sides.size();
        ASSERT_LE(at + 2 + width * height, icon.size()) << "the " << width << " px image runs past the end";
        sides.push_back(width);
        for (const Sample& sample : samples) {
            const unsigned long x = sample.x * width / 256, y = sample.y * height / 256;
            EXPECT_EQ(classify(icon[at + 2 + y * width + x]), sample.colour)
                << width << " px image at " << x << "," << y << ": " << std::hex << icon[at + 2 + y * width + x];
        }
        at += 2 + width * height;
    }
    ASSERT_FALSE(sides.empty());
    EXPECT_EQ(sides.front(), 16u);
    EXPECT_EQ(sides.back(), 256u);
    for (const unsigned long side : {32ul, 48ul, 64ul, 128ul}) {
        EXPECT_NE(std::find(sides.begin(), sides.end(), side), sides.end()) << "no " << side << " px image";
    }
}

TEST_F(Play, LaunchUntilAHitThenNothingBringsTheBallBack) {
    ASSERT_TRUE(ballSeenAt(0.0, kStartY, kRestHeight));
    constexpr int kMostLaunches = 60;
    Outcome outcome = Outcome::Miss;
    int launches = 0;
    while (outcome == Outcome::Miss && launches < kMostLaunches) {
        // Off the centre first, so that a miss is seen as the ball's return.
        game.press(XK_Right);
        ASSERT_TRUE(ballSeenAt(0.1, launches == 0 ? kStartY : kMissY, kRestHeight));
        outcome = launch();
        ++launches;
        ASSERT_NE(outcome, Outcome::Neither) << "launch " << launches << " ended in neither a hit nor a miss";
    }
    ASSERT_EQ(outcome, Outcome::Hit) << "no hit in " << launches << " launches";
    ::testing::Test::RecordProperty("launches", launches);

    // After the hit no key brings a ball back, while the board keeps
    // jumping. A jump may put the board so low that the floor hides it, so
    // each frame is judged by what can be seen wherever the board stands.
    game.press(XK_space, 3);
    game.press(XK_Left, 3);
    game.press(XK_Down, 3);
    Box last = viewOf(game.capture()).board;
    int jumps = 0;
    // Two jumps of the board take at least 100 ticks after the keys.
    while (jumps < 2) {
        const auto frame = game.waitForFrame([&](const Frame& f) {
            const SceneView view = viewOf(f);
            return !showsAfterAHit(f) || view.board.empty() != last.empty() || view.board.left != last.left ||
                   view.board.top != last.top;
        });
        ASSERT_TRUE(frame) << "the board stopped jumping";
        ASSERT_TRUE(viewOf(*frame).ball.empty()) << "a ball came back after the hit";
        ASSERT_FALSE(viewOf(*frame).greenSeen) << "the board is no longer white";
        last = viewOf(*frame).board;
        ++jumps;
    }
}

}  // namespace
