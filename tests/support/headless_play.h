// Playing the game's rules without a window: a key, if any, then one tick,
// as the game does between two frames.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "scene/scene.h"

namespace testing_support {

// Which key, if any, comes before each tick, chosen ahead of time so that
// choosing costs nothing while the ticks are measured or counted.
std::vector<std::uint8_t> randomKeys(std::size_t ticks, std::uint32_t seed);

// Applies `key` (from randomKeys) to the ball, then one tick's rules and the
// motion step of its frame.
void playTick(Ball& projectile, Target& board, std::uint32_t& frameCount, std::uint8_t key);

}  // namespace testing_support
