/*
 * Moves the ball in place, velocity before position: from rest, an acceleration of 1 takes it to
 * 1, 3, then 6.
 */
#include "scene/motion.h"

void stepBall(Ball& projectile) {
    if (!projectile.inFlight) {
        return;
    }
    projectile.velocity.x += projectile.acceleration.x;
    projectile.velocity.y += projectile.acceleration.y;
    projectile.velocity.z += projectile.acceleration.z;
    projectile.body.x += projectile.velocity.x;
    projectile.body.y += projectile.velocity.y;
    projectile.body.z += projectile.velocity.z;
}
