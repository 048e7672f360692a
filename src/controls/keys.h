// What each key does to the ball, with no windowing: the handlers call these
// and then ask for a redisplay.
#pragma once

#include "scene/scene.h"

// Keyboard keys, as the toolkit reports them.
inline constexpr unsigned char kEscapeKey = 27;
inline constexpr unsigned char kSpaceKey = 32;

// Special keys, with the toolkit's codes for the arrows.
inline constexpr int kLeftKey = 100;
inline constexpr int kUpKey = 101;
inline constexpr int kRightKey = 102;
inline constexpr int kDownKey = 103;

// True for the key that ends the program.
bool isQuitKey(unsigned char key);

// Space launches the ball along the floor; other keys do nothing. Pressing it
// again, or after a hit, changes nothing visible.
void applyKey(Ball& projectile, unsigned char key);

// The arrows move the ball one step: Left and Right sideways, Up lowers it,
// Down raises it. Other special keys do nothing.
void applySpecialKey(Ball& projectile, int key);
