// The game's rules for one tick, over the scene records and with no drawing:
// the ball's floor limit, the shot's resolution at the board's line and the
// board's jump every 100 ticks.
#pragma once

#include <cstdint>

#include "scene/scene.h"

// How the board-line test found the ball.
enum class Shot {
    NotPast,  // the ball has not passed the board's line
    Hit,      // inside the board: the board turns white, the ball leaves flight
    Miss,     // past the line beside or above the board: back to the origin
};

// Where the board stands sideways (x) and in height (z).
struct BoardPlace {
    float x, z;
};

// A ball at or below height 0.5 is put back to 0.6, in flight or not.
void applyFloorLimit(Ball& projectile);

// Resolves a ball past the board's line (y > 50): inside the board's square
// is a hit, anywhere else a miss. Runs on every tick past the line, also
// after a hit.
Shot resolveBoardLine(Ball& projectile, Target& board);

// True on the ticks on which the board jumps: every multiple of 100,
// including 0, which the counter reaches when it wraps.
bool isJumpTick(std::uint32_t tick);

// Where the board jumps to on `tick`: the sine and cosine of the tick,
// clamped back inside the floor's far end.
BoardPlace boardPlaceAt(std::uint32_t tick);

// One tick's rules, in order: floor limit, board line, then the counter
// advances and the board jumps if the new count calls for it.
void applyTickRules(Ball& projectile, Target& board, std::uint32_t& tickCount);
