// Millions of ticks with random keys between them, every tick checked
// against what must always hold. A failure prints the seed and the shortest
// sequence of events found that still breaks the rule.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "controls/keys.h"
#include "game/rules.h"
#include "scene/motion.h"

namespace {

enum class Event : std::uint8_t { Tick, Space, Left, Right, Up, Down, OtherKey };

constexpr const char* kEventNames[] = {"tick", "space", "left", "right", "up", "down", "other-key"};

struct World {
    Ball ball = initialBall();
    Target target = initialTarget();
    std::uint32_t frameCount = 0;
};

// One game: where its counter starts and what happens in it.
struct Game {
    std::uint32_t firstCount = 0;
    std::vector<Event> events;
};

struct Violation {
    size_t event;  // the index of the tick that broke the rule
    std::string what;
};

// How a game went: the first broken rule, if any, and how its shots ended.
struct Played {
    std::optional<Violation> violation;
    int hits = 0;
    int misses = 0;
};

// One tick as the game runs it: the rules, then the motion step of the frame.
void tick(World& world) {
    applyTickRules(world.ball, world.target, world.frameCount);
    stepBall(world.ball);
}

void apply(World& world, Event event) {
    switch (event) {
        case Event::Tick: tick(world); break;
        case Event::Space: applyKey(world.ball, kSpaceKey); break;
        case Event::Left: applySpecialKey(world.ball, kLeftKey); break;
        case Event::Right: applySpecialKey(world.ball, kRightKey); break;
        case Event::Up: applySpecialKey(world.ball, kUpKey); break;
        case Event::Down: applySpecialKey(world.ball, kDownKey); break;
        case Event::OtherKey:
            applyKey(world.ball, 'x');
            applySpecialKey(world.ball, 1);
            break;
    }
}

bool allFinite(const Vertex& v) {
    for (const float f : {v.x, v.y, v.z, v.r, v.g, v.b, v.a}) {
        if (!std::isfinite(f)) {
            return false;
        }
    }
    return true;
}

bool atOrigin(const Ball& projectile) {
    return projectile.body.x == 0.0f && projectile.body.y == 0.0f && projectile.body.z == 0.0f;
}

bool samePosition(const Vertex& a, const Vertex& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// What must hold after every tick, given the world just before it.
std::optional<std::string> checkTick(const World& before, const World& after, std::uint64_t ticks,
                                     std::uint32_t firstCount) {
    const Ball& was = before.ball;
    const Ball& is = after.ball;
    for (const Vertex* v : {&is.body, &is.acceleration, &is.velocity, &after.target.origin}) {
        if (!allFinite(*v)) {
            return "a record is not finite";
        }
    }
    for (const Vertex& corner : after.target.corners) {
        if (!allFinite(corner)) {
            return "a board corner is not finite";
        }
    }

    // A ball found past the line may be sent back to the origin; any other
    // is held above the floor.
    const bool judged = was.body.y > 50.0f;
    const bool sentBack = judged && atOrigin(is);
    if (!sentBack && !(is.body.z > 0.5f)) {
        return "the ball is not above height 0.5";
    }

    const Vertex& board = after.target.origin;
    if (!(board.x > -1.0f && board.x < 1.0f && board.z > -1.0f && board.z <= 1.0f && board.y == 50.0f)) {
        return "the board left its range";
    }

    if (!was.inFlight) {
        if (is.inFlight) {
            return "the ball flies again after a hit";
        }
        // Only the floor (lifting it to 0.6) and a return to the origin may
        // move the hidden ball in a tick.
        Vertex expected = was.body;
        if (!(expected.z > 0.5f)) {
            expected.z = 0.6f;
        }
        if (!sentBack && !samePosition(expected, is.body)) {
            return "the hidden ball moved";
        }
    }
    if (was.inFlight && judged) {
        const bool hit = !is.inFlight;
        const bool reset = atOrigin(is) && is.velocity.y == 0.0f && is.acceleration.y == 0.0f;
        if (!hit && !reset) {
            return "a ball past the line neither hit nor went back to the origin";
        }
    }

    if (after.frameCount != static_cast<std::uint32_t>(firstCount + ticks)) {
        return "the counter does not count ticks modulo 2^32";
    }
    return std::nullopt;
}

Played play(const Game& game) {
    Played played;
    World world;
    world.frameCount = game.firstCount;
    std::uint64_t ticks = 0;
    for (size_t i = 0; i < game.events.size(); ++i) {
        if (game.events[i] != Event::Tick) {
            apply(world, game.events[i]);
            continue;
        }
        const World before = world;
        tick(world);
        ++ticks;
        if (auto what = checkTick(before, world, ticks, game.firstCount)) {
            played.violation = Violation{i, *what};
            return played;
        }
        if (before.ball.inFlight && before.ball.body.y > 50.0f) {
            ++(world.ball.inFlight ? played.misses : played.hits);
        }
    }
    return played;
}

Game randomGame(std::mt19937_64& random, std::uint32_t firstCount, size_t length) {
    // Mostly ticks, so that shots have time to fly; keys often enough that
    // the ball is launched, steered and raised in every state.
    std::discrete_distribution<int> pick({900, 20, 15, 15, 15, 15, 20});
    Game game{firstCount, {}};
    game.events.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        game.events.push_back(static_cast<Event>(pick(random)));
    }
    return game;
}

// Removes ever smaller runs of events while the game still breaks a rule,
// within a time budget. Returns the shortest failing game found.
Game shrink(Game game, const Violation& violation) {
    game.events.resize(violation.event + 1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (size_t chunk = game.events.size() / 2; chunk >= 1; chunk /= 2) {
        for (size_t start = 0; start < game.events.size() && std::chrono::steady_clock::now() < deadline;) {
            Game smaller = game;
            const size_t end = std::min(start + chunk, smaller.events.size());
            smaller.events.erase(smaller.events.begin() + static_cast<long>(start),
                                 smaller.events.begin() + static_cast<long>(end));
            if (const auto failure = play(smaller).violation) {
                smaller.events.resize(failure->event + 1);
                game = std::move(smaller);
            } else {
                start += chunk;
            }
        }
    }
    return game;
}

// The events as runs, such as "tick x313, space, right x2".
std::string describe(const Game& game) {
    std::ostringstream text;
    text << "counter starting at " << game.firstCount << ": ";
    for (size_t i = 0; i < game.events.size();) {
        size_t run = 1;
        while (i + run < game.events.size() && game.events[i + run] == game.events[i]) {
            ++run;
        }
        text << (i == 0 ? "" : ", ") << kEventNames[static_cast<int>(game.events[i])];
        if (run > 1) {
            text << " x" << run;
        }
        i += run;
    }
    return text.str();
}

std::uint64_t seedFromEnvironment(std::uint64_t fallback) {
    const char* text = std::getenv("QX_LONG_RUN_SEED");
    return text != nullptr ? std::strtoull(text, nullptr, 10) : fallback;
}

void playRandomGames(std::uint64_t seed, std::uint32_t firstCount, int games, size_t length) {
    std::mt19937_64 random(seed);
    int hits = 0;
    int misses = 0;
    for (int g = 0; g < games; ++g) {
        const Game game = randomGame(random, firstCount, length);
        const Played played = play(game);
        if (const auto& failure = played.violation) {
            const Game shortest = shrink(game, *failure);
            FAIL() << failure->what << "\n  seed " << seed << " (QX_LONG_RUN_SEED=" << seed << "), game " << g
                   << "\n  shortest sequence found: " << describe(shortest)
                   << "\n  which breaks: " << play(shortest).violation->what;
        }
        hits += played.hits;
        misses += played.misses;
        firstCount = static_cast<std::uint32_t>(random());
    }
    // Games in which no shot ended would prove little.
    EXPECT_GT(hits, 0);
    EXPECT_GT(misses, 0);
}

TEST(LongRun, RandomKeysBetweenMillionsOfTicksKeepEveryRule) {
    playRandomGames(seedFromEnvironment(20261222), 0, 8, 500'000);
}

TEST(LongRun, TheCounterWrapsInTheMiddleOfPlay) {
    playRandomGames(seedFromEnvironment(42), 4294967295u - 150'000, 2, 500'000);
}

}  // namespace
