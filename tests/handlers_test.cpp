// The input callbacks as the toolkit calls them: real key and mouse events
// into the game's window, the toolkit's events pumped one batch at a time
// with no idle callback, so that every display call is one the handlers
// asked for.
#include "controls/handlers.h"

// GoogleTest comes before the X headers, whose macros clash with its names.
#include <gtest/gtest.h>
// clang-format off
#include <GL/freeglut.h>
#include <GL/glx.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
// clang-format on

#include <chrono>
#include <functional>

#include "game_window.h"
#include "platform/platform.h"
#include "scene/scene.h"

namespace {

int displays = 0;
int keysSeen = 0;
int buttonsSeen = 0;

void countDisplay() {
    ++displays;
    onTick();
}

void countKey(unsigned char key, int x, int y) {
    ++keysSeen;
    onKey(key, x, y);
}

void countSpecialKey(int key, int x, int y) {
    ++keysSeen;
    onSpecialKey(key, x, y);
}

void countMouse(int button, int state, int x, int y) {
    ++buttonsSeen;
    onMouse(button, state, x, y);
}

class Handlers : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(openGameWindow());
        display_ = glXGetCurrentDisplay();
        window_ = glXGetCurrentDrawable();
        glutDisplayFunc(countDisplay);
        glutIdleFunc(nullptr);
        listenForInput({countKey, countSpecialKey, countMouse});
        XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
        XTestFakeMotionEvent(display_, DefaultScreen(display_), 300, 300, CurrentTime);

        // Whatever the window's first showing asked for is served and
        // forgotten.
        ASSERT_TRUE(pumpUntil([] { return displays > 0; }));
        pump();
        displays = keysSeen = buttonsSeen = 0;
    }

    // Handles every event the server has sent so far, then the display
    // calls they asked for.
    void pump() {
        XSync(display_, False);
        glutMainLoopEvent();
    }

    bool pumpUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            pump();
        }
        return done();
    }

    void press(KeySym keysym) {
        const KeyCode code = XKeysymToKeycode(display_, keysym);
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, False, CurrentTime);
    }

    Display* display_ = nullptr;
    Window window_ = 0;
};

TEST_F(Handlers, EveryKeyHandledOrNotAsksForExactlyOneRedisplay) {
    // Esc too: its quit request is taken up only by the toolkit's own loop,
    // which this test does not run.
    const KeySym keys[] = {XK_Right, XK_Left, XK_Up, XK_Down, XK_space, XK_a, XK_F1, XK_Home, XK_Escape};
    for (const KeySym key : keys) {
        SCOPED_TRACE(XKeysymToString(key));
        const int keysBefore = keysSeen;
        const int displaysBefore = displays;
        press(key);
        ASSERT_TRUE(pumpUntil([&] { return keysSeen > keysBefore; })) << "the key never reached the game";
        EXPECT_EQ(keysSeen, keysBefore + 1);
        EXPECT_EQ(displays, displaysBefore + 1);
        pump();
        EXPECT_EQ(displays, displaysBefore + 1) << "a second display call";
    }
}

bool sameVertex(const Vertex& a, const Vertex& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

TEST_F(Handlers, AMouseClickAsksForNoRedisplayAndLeavesTheBallAlone) {
    // Away from the start, so that a ball put back there shows: resting,
    // where a launch shows, and in flight, where a stop or a turn shows.
    struct Case {
        const char* name;
        Vertex body, velocity, acceleration;
    };
    const Case cases[] = {
        {"resting", {0.3f, 1.0f, 0.6f, 1, 1, 1, 1}, {}, {}},
        {"in flight",
         {-0.2f, 20.0f, 1.1f, 1, 1, 1, 1},
         {0.0f, 0.2f, 0.0f, 0, 0, 0, 0},
         {0.0f, 0.001f, 0.0f, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setInitialState();
        ball.body = c.body;
        ball.velocity = c.velocity;
        ball.acceleration = c.acceleration;
        const Ball before = ball;
        buttonsSeen = 0;
        for (const unsigned button : {1u, 2u, 3u}) {
            XTestFakeButtonEvent(display_, button, True, CurrentTime);
            XTestFakeButtonEvent(display_, button, False, CurrentTime);
        }
        ASSERT_TRUE(pumpUntil([] { return buttonsSeen == 6; })) << "the clicks never reached the game";
        pump();
        EXPECT_EQ(displays, 0);
        EXPECT_TRUE(sameVertex(ball.body, before.body)) << "the ball moved";
        EXPECT_TRUE(sameVertex(ball.velocity, before.velocity)) << "the ball's speed changed";
        EXPECT_TRUE(sameVertex(ball.acceleration, before.acceleration)) << "the ball was launched or stopped";
        EXPECT_EQ(ball.scale, before.scale);
        EXPECT_EQ(ball.inFlight, before.inFlight);
    }
}

}  // namespace
