// The ball's motion step: one frame's worth of movement, with no drawing.
#pragma once

#include "scene/scene.h"

// Adds the acceleration to the velocity, then the new velocity to the
// position, each component stored in single precision. A ball out of flight
// does not move, whatever its acceleration and velocity.
void stepBall(Ball& projectile);
