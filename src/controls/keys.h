// What each key does to the ball, with no windowing: the handlers call these
// and then ask for a redisplay.
#pragma once

#include "platform/key_codes.h"  // the keys by their codes
#include "scene/scene.h"

// True for the key that ends the program.
bool isQuitKey(unsigned char key);

// Space launches the ball along the floor; other keys do nothing. Pressing it
// again, or after a hit, changes nothing visible.
void applyKey(Ball& projectile, unsigned char key);

// The arrows move the ball one step: Left and Right sideways, Up lowers it,
// Down raises it. Other special keys do nothing.
void applySpecialKey(Ball& projectile, int key);
