// The frame as Mesa's real OpenGL draws it, in a private X server, read back
// from the window.
#include "scene/render.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game_window.h"
#include "scene/scene.h"
#include "support/scene_view.h"

namespace {

using testing_support::boundsOf;
using testing_support::Box;
using testing_support::Frame;
using testing_support::isBackgroundGrey;
using testing_support::isBoardGreen;
using testing_support::isWhite;
using testing_support::Rgb;
using testing_support::WindowPoint;
using testing_support::WindowRect;

struct SphereOutline {
    double width, height;  // in pixels
};

// The size on screen of a sphere, from many points of its surface projected
// one by one.
SphereOutline outlineOfSphere(double x, double y, double z, double radius) {
    constexpr int kSteps = 90;
    constexpr double kPi = 3.14159265358979323846;
    double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
    for (int i = 0; i <= kSteps; ++i) {
        const double polar = kPi * i / kSteps;
        for (int j = 0; j < 2 * kSteps; ++j) {
            const double around = kPi * j / kSteps;
            const auto p = testing_support::projectToWindow(x + radius * std::sin(polar) * std::cos(around),
                                                            y + radius * std::sin(polar) * std::sin(around),
                                                            z + radius * std::cos(polar));
            left = std::min(left, p.x);
            right = std::max(right, p.x);
            top = std::min(top, p.y);
            bottom = std::max(bottom, p.y);
        }
    }
    return SphereOutline{right - left, bottom - top};
}

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(openGameWindow());
        setInitialState();
        ball.inFlight = true;
    }

    static Frame tick() {
        onTick();
        return testing_support::readPresentedFrame();
    }
};

TEST_F(RenderTest, TheStartFrame) {
    const Frame frame = tick();
    frame.save("start_frame.ppm");  // the README's picture is made from it

    // Grey sky above and beside the far end of the floor.
    for (const auto& [x, y] : {std::pair{2, 2}, std::pair{597, 2}, std::pair{100, 60}, std::pair{500, 60}}) {
        EXPECT_TRUE(isBackgroundGrey(frame.at(x, y))) << x << "," << y;
    }

    // The board: small, centred, its upper half above the floor's far edge.
    const Box board = boundsOf(frame, isBoardGreen);
    ASSERT_FALSE(board.empty());
    const WindowRect expected = testing_support::boardSeenAt(0.0, 0.0);
    EXPECT_NEAR(board.width(), expected.width(), 2);
    EXPECT_NEAR(board.centreX(), expected.centreX(), 1.5);
    EXPECT_NEAR(board.top, expected.top, 2);
    EXPECT_NEAR(board.bottom, expected.bottom, 2);

    // The floor: teal at its far end, black towards the viewer.
    const Rgb far = frame.at(300, 90);
    EXPECT_GT(far.g, 80);
    EXPECT_NEAR(far.g, far.b, 3);
    EXPECT_LT(far.r, 5);
    const Rgb near = frame.at(300, 595);
    EXPECT_LT(near.r + near.g + near.b, 60);

    // The ball: a white disc below the window's centre.
    const Box disc = boundsOf(frame, isWhite);
    ASSERT_FALSE(disc.empty());
    const WindowPoint centre = testing_support::startingBallSeen();
    EXPECT_NEAR(disc.centreX(), centre.x, 1.5);
    EXPECT_NEAR(disc.centreY(), centre.y, 2);
    EXPECT_NEAR(disc.width(), disc.height(), 2);
    EXPECT_GT(disc.count, 0.9 * 3.14159 * disc.width() * disc.width() / 4);
}

TEST_F(RenderTest, TheWindowIsDoubleBufferedRgbWithADepthBuffer) {
    GLboolean doubleBuffered = GL_FALSE, rgba = GL_FALSE;
    GLint depthBits = 0, greenBits = 0;
    glGetBooleanv(GL_DOUBLEBUFFER, &doubleBuffered);
    glGetBooleanv(GL_RGBA_MODE, &rgba);
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    glGetIntegerv(GL_GREEN_BITS, &greenBits);
    EXPECT_TRUE(doubleBuffered);
    EXPECT_TRUE(rgba);
    EXPECT_GT(depthBits, 0);
    EXPECT_GE(greenBits, 8);
}

TEST_F(RenderTest, TheBallIsDrawnAfterItsMotionStepAtItsRadius) {
    struct Case {
        Vertex from, velocity;
        double x, y, z;  // where one step takes it
    };
    const Case cases[] = {
        {{0.0f, 1.0f, 0.6f, 1, 1, 1, 1}, {0.3f, 2.0f, 0.2f, 0, 0, 0, 0}, 0.3, 3.001, 0.8},
        {{-1.0f, 5.0f, 1.0f, 1, 1, 1, 1}, {-0.5f, 10.0f, 0.5f, 0, 0, 0, 0}, -1.5, 15.001, 1.5},
    };
    for (const Case& c : cases) {
        setInitialState();
        ball.body = c.from;
        ball.velocity = c.velocity;
        ball.acceleration.y = 0.001f;
        renderScene();
        const Box disc = boundsOf(testing_support::readPresentedFrame(), isWhite);

        SCOPED_TRACE(::testing::Message() << "ball stepped to (" << c.x << ", " << c.y << ", " << c.z << ")");
        const auto expected = testing_support::projectToWindow(c.x, c.y, c.z);
        ASSERT_FALSE(disc.empty());
        EXPECT_NEAR(disc.centreX(), expected.x, 1.5);
        EXPECT_NEAR(disc.centreY(), expected.y, 1.5);
        // The outline of a sphere of radius 0.5 there, seen through the camera.
        const SphereOutline outline = outlineOfSphere(c.x, c.y, c.z, 0.5);
        EXPECT_NEAR(disc.width(), outline.width, 2.0);
        EXPECT_NEAR(disc.height(), outline.height, 2.0);
    }
}

TEST_F(RenderTest, AfterAHitTheBoardIsWhiteAndTheBallGone) {
    tick();
    ball.body.y = 51.0f;  // past the board's line, in front of its centre
    const Frame frame = tick();
    ASSERT_FALSE(ball.inFlight);

    const Box white = boundsOf(frame, isWhite);
    ASSERT_FALSE(white.empty());
    const WindowRect expected = testing_support::boardSeenAt(target.origin.x, target.origin.z);
    EXPECT_NEAR(white.width(), expected.width(), 2);
    EXPECT_NEAR(white.top, expected.top, 2);
    EXPECT_NEAR(white.bottom, expected.bottom, 2);
    EXPECT_TRUE(boundsOf(frame, isBoardGreen).empty());
    EXPECT_TRUE(testing_support::showsHit(frame));
}

TEST_F(RenderTest, AWhiteBoardStandingLowIsAllButHiddenByTheFloor) {
    tick();
    ball.body.y = 51.0f;
    tick();
    ASSERT_FALSE(ball.inFlight);
    // As low as a jump can put it: its top edge just above the floor.
    target.origin.z = -0.99f;
    const Frame frame = tick();

    // Two rows of the board's width at most.
    EXPECT_LT(boundsOf(frame, isWhite).count, 2 * testing_support::boardSeenAt(0.0, -0.99).width());
    EXPECT_TRUE(testing_support::showsAfterAHit(frame));
}

TEST_F(RenderTest, ABallFlyingOverAHiddenBoardIsNoHit) {
    // The board as low as it goes, the ball halfway there: the one white
    // thing over the far end of the floor is the ball, nearly as wide as the board.
    target.origin.z = -0.99f;
    ball.body = Vertex{0.0f, 25.0f, 0.6f, 1, 1, 1, 1};
    const Frame frame = tick();

    const Box white = boundsOf(frame, isWhite);
    ASSERT_FALSE(white.empty());
    EXPECT_LT(white.bottom, 120);
    EXPECT_GE(white.width(), 16);
    EXPECT_FALSE(testing_support::showsHit(frame));
}

TEST_F(RenderTest, ABallOutOfFlightIsNeitherMovedNorDrawn) {
    ball.inFlight = false;
    ball.body.z = 0.6f;
    ball.velocity.y = 0.5f;
    ball.acceleration.y = 0.001f;
    renderScene();
    const Frame frame = testing_support::readPresentedFrame();
    EXPECT_EQ(ball.body.y, 1.0f);
    EXPECT_EQ(ball.velocity.y, 0.5f);
    EXPECT_TRUE(boundsOf(frame, isWhite).empty());
    EXPECT_FALSE(boundsOf(frame, isBoardGreen).empty());
}

TEST_F(RenderTest, TheFloorHidesTheLowerHalfOfABallAtTheOrigin) {
    // Where a miss puts the ball, drawn in the same tick.
    ball.body.x = ball.body.y = ball.body.z = 0.0f;
    renderScene();
    const Box withFloor = boundsOf(testing_support::readPresentedFrame(), isWhite);

    // The same ball with the floor turned away, so that nothing hides it.
    const Quad floor = floorQuad;
    floorQuad = Quad{floor[3], floor[2], floor[1], floor[0]};
    renderScene();
    const Box whole = boundsOf(testing_support::readPresentedFrame(), isWhite);

    ASSERT_FALSE(withFloor.empty());
    EXPECT_EQ(withFloor.top, whole.top);
    EXPECT_LT(withFloor.bottom, whole.bottom - 10);
    EXPECT_LT(withFloor.count, 0.9 * whole.count);
}

TEST_F(RenderTest, QuadsThatRunClockwiseOnScreenAreNotDrawn) {
    const Quad floor = floorQuad;
    floorQuad = Quad{floor[3], floor[2], floor[1], floor[0]};
    const auto corners = target.corners;
    target.corners = {corners[3], corners[2], corners[1], corners[0]};
    const Frame frame = tick();

    EXPECT_TRUE(boundsOf(frame, isBoardGreen).empty());
    EXPECT_TRUE(isBackgroundGrey(frame.at(300, 90)));
    EXPECT_TRUE(isBackgroundGrey(frame.at(100, 550)));
    EXPECT_FALSE(boundsOf(frame, isWhite).empty());  // the sphere's own faces still are
}

}  // namespace
