#include "game/rules.h"

#include <cmath>

namespace {

// Height at or below which the floor holds the ball, and where it puts it.
constexpr float kFloorLimit = 0.5f;
constexpr float kRestHeight = 0.6f;

// The board's half size: a ball past the board's line within one unit of
// the board's centre both sideways and in height is a hit.
constexpr double kBoardHalfSize = 1.0;

constexpr std::uint32_t kJumpInterval = 100;

// Where a board that would reach the edge of its range is put instead. A
// board at the sideways edge goes to the opposite side; one at the height
// edge keeps its side.
constexpr float kClampedPlace = 0.9f;

bool within(float value, double middle) {
    return middle - kBoardHalfSize <= value && value <= middle + kBoardHalfSize;
}

void scoreHit(Ball& projectile, Target& board) {
    for (Vertex& corner : board.corners) {
        corner.r = corner.g = corner.b = corner.a = 1.0f;
    }
    projectile.inFlight = false;
}

void returnToOrigin(Ball& projectile) {
    projectile.acceleration.y = 0.0f;
    projectile.velocity.y = 0.0f;
    projectile.body.x = projectile.body.y = projectile.body.z = 0.0f;
}

}  // namespace

void applyFloorLimit(Ball& projectile) {
    if (!(projectile.body.z > kFloorLimit)) {
        projectile.body.z = kRestHeight;
    }
}

Shot resolveBoardLine(Ball& projectile, Target& board) {
    if (!(projectile.body.y > kBoardLine)) {
        return Shot::NotPast;
    }
    if (within(projectile.body.x, board.origin.x) && within(projectile.body.z, board.origin.z)) {
        scoreHit(projectile, board);
        return Shot::Hit;
    }
    returnToOrigin(projectile);
    return Shot::Miss;
}

bool isJumpTick(std::uint32_t tick) {
    return tick % kJumpInterval == 0;
}

BoardPlace boardPlaceAt(std::uint32_t tick) {
    const double n = static_cast<double>(tick);
    const double s = std::sin(n);
    const double c = std::cos(n);
    BoardPlace place{static_cast<float>(s), static_cast<float>(c)};

    // The height clamp looks at the cosine before rounding, so a cosine just
    // below 1 that rounds to 1.0 keeps the board at 1.0.
    if (c >= 1.0) {
        place.z = kClampedPlace;
    } else if (place.z <= -1.0f) {
        place.z = -kClampedPlace;
    }
    if (place.x <= -1.0f) {
        place.x = kClampedPlace;
    } else if (place.x >= 1.0f) {
        place.x = -kClampedPlace;
    }
    return place;
}

void applyTickRules(Ball& projectile, Target& board, std::uint32_t& tickCount) {
    applyFloorLimit(projectile);
    resolveBoardLine(projectile, board);
    ++tickCount;
    if (isJumpTick(tickCount)) {
        const BoardPlace place = boardPlaceAt(tickCount);
        board.origin.x = place.x;
        board.origin.z = place.z;
    }
}
