// The records of the world: floor, board, ball, camera and tick counter.
//
// There is exactly one of each, held in globals that live for the whole run.
// Positions are in scene units: x runs sideways (positive to the viewer's
// right), y along the floor away from the viewer, z is height above the floor.
// Colours are red, green, blue, alpha from 0 to 1. Every value is single
// precision.
#pragma once

#include <array>
#include <cstdint>

// A coloured point. The ball's acceleration and velocity and the board's
// centre use the same record and leave the colour at zero.
struct Vertex {
    float x, y, z;
    float r, g, b, a;
};

// A bare point in space, for the camera.
struct Point {
    float x, y, z;
};

// The projectile. While `inFlight` is true the ball is moved and drawn; a hit
// clears it for the rest of the run and nothing sets it again.
struct Ball {
    Ball();

    Vertex body{};          // centre and drawing colour
    float scale{};          // radius of the drawn sphere
    Vertex acceleration{};  // units per tick per tick
    Vertex velocity{};      // units per tick
    bool inFlight;
};

// The square board at the far end of the floor.
struct Target {
    Vertex origin{};                  // centre; only x, y, z are used
    std::array<Vertex, 4> corners{};  // relative to `origin`, each with its colour
};

using Quad = std::array<Vertex, 4>;

// The board's line along the floor (y): the board stands on it, the floor
// ends at it, and a ball past it has hit or missed the board.
inline constexpr float kBoardLine = 50.0f;

extern Ball ball;
extern Target target;
extern Quad floorQuad;
extern Point eye;
extern Point centre;
extern Point sceneOffset;
extern std::uint32_t frameCount;  // ticks so far; wraps modulo 2^32

// The ball as play begins, still resting at height 0 before the first tick
// lifts it, and the board in its first place.
Ball initialBall();
Target initialTarget();

// Writes the initial value of every record, except `ball.inFlight`, which the
// ball's constructor has set before the program starts.
void setInitialState();
