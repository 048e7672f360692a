#include "support/headless_play.h"

#include <random>

#include "controls/keys.h"
#include "game/rules.h"
#include "scene/motion.h"

namespace testing_support {

namespace {

// The four arrows, space, a key that does nothing, and four ticks in ten
// with no key at all.
enum : std::uint8_t { kArrows = 4, kSpace = 4, kOtherKey = 5, kChoices = 10 };

}  // namespace

std::vector<std::uint8_t> randomKeys(std::size_t ticks, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> pick(0, kChoices - 1);
    std::vector<std::uint8_t> keys(ticks);
    for (std::uint8_t& key : keys) {
        key = static_cast<std::uint8_t>(pick(random));
    }
    return keys;
}

void playTick(Ball& projectile, Target& board, std::uint32_t& frameCount, std::uint8_t key) {
    if (key < kArrows) {
        applySpecialKey(projectile, kLeftKey + key);
    } else if (key == kSpace) {
        applyKey(projectile, kSpaceKey);
    } else if (key == kOtherKey) {
        applyKey(projectile, 'q');
    }
    applyTickRules(projectile, board, frameCount);
    stepBall(projectile);
}

}  // namespace testing_support
