// GLUT's input callbacks. Each changes the ball's records and asks for
// a redisplay, which GLUT serves with a tick; the mouse does nothing.
#pragma once

// Keyboard: ESC ends the program, space launches the ball.
void onKey(unsigned char key, int x, int y);

// Special keys: the arrows move the ball.
void onSpecialKey(int key, int x, int y);

// Mouse buttons: nothing, not even a redisplay.
void onMouse(int button, int state, int x, int y);
