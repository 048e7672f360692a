#include "controls/keys.h"

namespace {

// Forward acceleration of a launched ball, in units per tick per tick.
constexpr float kLaunchAcceleration = 0.001f;

// One arrow press moves the ball by this much, added in double precision and
// stored back in single.
constexpr double kArrowStep = 0.1;

void nudge(float& coordinate, double step) {
    coordinate = static_cast<float>(coordinate + step);
}

}  // namespace

bool isQuitKey(unsigned char key) {
    return key == kEscapeKey;
}

void applyKey(Ball& projectile, unsigned char key) {
    if (key == kSpaceKey) {
        projectile.acceleration.y = kLaunchAcceleration;
    }
}

void applySpecialKey(Ball& projectile, int key) {
    switch (key) {
        case kLeftKey: nudge(projectile.body.x, -kArrowStep); break;
        case kUpKey: nudge(projectile.body.z, -kArrowStep); break;
        case kRightKey: nudge(projectile.body.x, kArrowStep); break;
        case kDownKey: nudge(projectile.body.z, kArrowStep); break;
        default: break;
    }
}
