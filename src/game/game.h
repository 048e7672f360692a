// Start-up and the frame tick.
#pragma once

// The window's width and height, in pixels.
inline constexpr int kWindowSize = 600;

// Sets the initial state, opens the 600 x 600 window titled "Qx" at (0, 0)
// and sets the OpenGL state the drawing expects. The command line goes to
// GLUT. Returns 0.
int initScene(int argc, char** argv);

// One tick: applies the rules to the scene, then draws the frame. Serves as
// both the display and the idle callback, so every call is one tick and one
// frame.
void onTick();
