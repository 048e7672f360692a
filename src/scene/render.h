// Drawing one frame of the scene with fixed-function OpenGL.
//
// Both functions expect the OpenGL state that the game sets up at start-up
// (depth test, culling of clockwise faces, the perspective projection) and
// change nothing of it but the matrix mode, the modelview matrix and the
// current colour.
#pragma once

#include "scene/scene.h"

// Draws one quad, each corner in its own colour, corners in the order given.
void drawQuad(const Vertex& first, const Vertex& second, const Vertex& third, const Vertex& fourth);

// Clears, places the camera, draws the floor and the board, moves and draws
// the ball while it is in flight, then presents the frame.
void renderScene();
