#include "scene/scene.h"

namespace {

constexpr Vertex kBallStart{0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f};  // white
constexpr float kBallRadius = 0.5f;

constexpr Vertex kBoardCentre{0.0f, kBoardLine, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
// A 2 x 2 square standing upright in its plane, in shades of green, listed
// top left, bottom left, bottom right, top right.
constexpr std::array<Vertex, 4> kBoardCorners{{
    {-1.0f, 0.0f, 1.0f, 0.2f, 1.0f, 0.5f, 0.0f},
    {-1.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.25f, 0.0f},
    {1.0f, 0.0f, -1.0f, 0.25f, 1.0f, 0.0f, 0.0f},
    {1.0f, 0.0f, 1.0f, 0.5f, 1.0f, 0.0f, 0.0f},
}};

// A 10 x 55 rectangle in the plane z = 0, from 5 units behind the origin to
// the board's line, black along its near edge and dark teal along its far
// edge.
constexpr Quad kFloor{{
    {-5.0f, kBoardLine, 0.0f, 0.0f, 0.5f, 0.5f, 0.0f},
    {-5.0f, -5.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    {5.0f, -5.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    {5.0f, kBoardLine, 0.0f, 0.0f, 0.5f, 0.5f, 0.0f},
}};

constexpr Point kEye{0.0f, -2.0f, 4.0f};
constexpr Point kCentre{0.0f, 5.0f, 0.4f};
constexpr Point kSceneOffset{0.0f, 2.0f, 0.0f};

}  // namespace

Ball::Ball() : inFlight(true) {}

Ball ball;
Target target;
Quad floorQuad;
Point eye;
Point centre;
Point sceneOffset;
std::uint32_t frameCount;

Ball initialBall() {
    Ball start;
    start.body = kBallStart;
    start.scale = kBallRadius;
    return start;
}

Target initialTarget() {
    return Target{kBoardCentre, kBoardCorners};
}

void setInitialState() {
    const Ball start = initialBall();
    ball.body = start.body;
    ball.scale = start.scale;
    ball.acceleration = start.acceleration;
    ball.velocity = start.velocity;

    target = initialTarget();
    floorQuad = kFloor;
    eye = kEye;
    centre = kCentre;
    sceneOffset = kSceneOffset;
    frameCount = 0;
}
