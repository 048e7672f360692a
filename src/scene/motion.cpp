#include "scene/motion.h"

void stepBall(Ball& ball) {
    if (!ball.inFlight) {
        return;
    }
    ball.velocity.x += ball.acceleration.x;
    ball.velocity.y += ball.acceleration.y;
    ball.velocity.z += ball.acceleration.z;
    ball.body.x += ball.velocity.x;
    ball.body.y += ball.velocity.y;
    ball.body.z += ball.velocity.z;
}
