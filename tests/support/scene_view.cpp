#include "support/scene_view.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace testing_support {

namespace {

using Vec = std::array<double, 3>;

constexpr double kPi = 3.14159265358979323846;

// The camera, with the scene's shift along the floor folded into the eye and
// the point it looks at.
constexpr Vec kEye{0.0, -4.0, 4.0};
constexpr Vec kLookAt{0.0, 3.0, 0.4};
constexpr Vec kUp{0.0, 1.0, 0.0};
constexpr double kFieldOfViewDegrees = 60.0;
constexpr double kWindow = 600.0;

// The board: a 2 x 2 square upright across the floor at its far end, where
// the floor's far edge, at height 0, cuts it.
constexpr double kBoardLine = 50.0;
constexpr double kBoardHalfSize = 1.0;

// Where the ball rests at the start.
constexpr Vec kBallStart{0.0, 1.0, 0.6};

// The far end of the floor is seen in the top fifth of the window; the
// ball, resting near the viewer, never there.
constexpr int kFarEndBottom = 120;

// The board is about 21 pixels wide wherever it stands, even when the floor
// hides all but its top row, and it fills its bounding box. A ball flying
// over the far end of the floor can be nearly as wide, but a disc fills at
// most π/4 of its box.
constexpr int kLeastBoardWidth = 16;
constexpr double kLeastBoardFill = 0.9;

bool looksLikeTheBoard(const Box& box) {
    return !box.empty() && box.width() >= kLeastBoardWidth && box.count >= kLeastBoardFill * box.width() * box.height();
}

Vec minus(const Vec& a, const Vec& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

Vec cross(const Vec& a, const Vec& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

double dot(const Vec& a, const Vec& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

Vec normalised(const Vec& v) {
    const double length = std::sqrt(dot(v, v));
    return {v[0] / length, v[1] / length, v[2] / length};
}

}  // namespace

WindowPoint projectToWindow(double x, double y, double z) {
    const Vec forward = normalised(minus(kLookAt, kEye));
    const Vec side = normalised(cross(forward, kUp));
    const Vec up = cross(side, forward);
    const Vec relative = minus(Vec{x, y, z}, kEye);

    const double depth = dot(forward, relative);
    const double focal = 1.0 / std::tan(kFieldOfViewDegrees / 2.0 * kPi / 180.0);
    const double ndcX = focal * dot(side, relative) / depth;
    const double ndcY = focal * dot(up, relative) / depth;
    return WindowPoint{(ndcX + 1.0) / 2.0 * kWindow, (1.0 - ndcY) / 2.0 * kWindow};
}

WindowRect boardSeenAt(double x, double z) {
    const double lowest = std::max(z - kBoardHalfSize, 0.0);
    const double highest = z + kBoardHalfSize;
    WindowRect seen{kWindow, kWindow, 0.0, 0.0};
    for (const double cornerX : {x - kBoardHalfSize, x + kBoardHalfSize}) {
        for (const double cornerZ : {lowest, highest}) {
            const WindowPoint p = projectToWindow(cornerX, kBoardLine, cornerZ);
            seen.left = std::min(seen.left, p.x);
            seen.right = std::max(seen.right, p.x);
            seen.top = std::min(seen.top, p.y);
            seen.bottom = std::max(seen.bottom, p.y);
        }
    }
    return seen;
}

WindowPoint startingBallSeen() {
    return projectToWindow(kBallStart[0], kBallStart[1], kBallStart[2]);
}

SceneView viewOf(const Frame& frame) {
    SceneView view;
    Box white, green;
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            const Rgb c = frame.at(x, y);
            if (isWhite(c)) {
                (y < kFarEndBottom ? white : view.ball).add(x, y);
            } else if (isBoardGreen(c)) {
                green.add(x, y);
            }
        }
    }
    view.greenSeen = !green.empty();
    view.boardWhite = !view.greenSeen && looksLikeTheBoard(white);
    if (view.greenSeen) {
        view.board = green;
    } else if (view.boardWhite) {
        view.board = white;
    }
    return view;
}

bool showsBallAt(const Frame& frame, double x, double y, double z, double tolerance) {
    const Box ball = viewOf(frame).ball;
    const WindowPoint expected = projectToWindow(x, y, z);
    return !ball.empty() && std::abs(ball.centreX() - expected.x) <= tolerance &&
           std::abs(ball.centreY() - expected.y) <= tolerance && std::abs(ball.width() - ball.height()) <= 3;
}

bool showsHit(const Frame& frame) {
    const SceneView view = viewOf(frame);
    return view.boardWhite && view.ball.empty();
}

bool showsAfterAHit(const Frame& frame) {
    const SceneView view = viewOf(frame);
    return view.ball.empty() && !view.greenSeen;
}

}  // namespace testing_support
