// Reading the game's picture: where the ball and the board are seen, and
// where a point of the world should be seen, worked out independently of the
// game's code.
#pragma once

#include "support/frame.h"

namespace testing_support {

// A point of the window, in pixels from its top left corner.
struct WindowPoint {
    double x, y;
};

// Where the world point (x, y, z) is seen in the game's 600 x 600 window,
// from the camera's placement and the perspective of the game.
WindowPoint projectToWindow(double x, double y, double z);

// A rectangle of the window, in pixels from its top left corner.
struct WindowRect {
    double left, top, right, bottom;

    double width() const { return right - left; }
    double centreX() const { return (left + right) / 2.0; }
};

// Where the board is seen when its centre stands at (x, z) on its line: the
// part of its 2 x 2 square above the floor, whose far edge hides the rest.
WindowRect boardSeenAt(double x, double z);

// Where the centre of the ball resting at the start is seen.
WindowPoint startingBallSeen();

// What a frame shows. The board can stand so low that the floor hides all
// of it; then neither a green nor a white board is seen.
struct SceneView {
    Box ball;                 // the white disc, in the lower part of the window
    Box board;                // the board, green or white, at the far end of the floor
    bool boardWhite = false;  // a white board, not a ball flying there, and no green
    bool greenSeen = false;   // some of the board's green, anywhere
};

SceneView viewOf(const Frame& frame);

// True if the frame shows a resting ball (a whole disc) centred where the
// world point (x, y, z) is seen, within `tolerance` pixels.
bool showsBallAt(const Frame& frame, double x, double y, double z, double tolerance = 2.5);

// True if the frame shows a white board and no ball: the end of a hit.
bool showsHit(const Frame& frame);

// True if the frame fits a game after its hit, wherever the board stands:
// no ball and no green board; a board, if any of it is seen, white.
bool showsAfterAHit(const Frame& frame);

}  // namespace testing_support
