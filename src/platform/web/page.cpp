// What the page's script may ask of the running game: the ticks so far, the
// viewport fitted to the canvas's buffer, and the game's keys pressed by its
// touch controls and gamepads. These are the only names the script calls.
#include "platform/page.h"

#include <emscripten.h>

#include <cstdint>

#include "platform/toolkit.h"
#include "platform/web/input_handlers.h"

namespace {

const std::uint32_t* tickCount = nullptr;

}  // namespace

void letPageReadTicks(const std::uint32_t& ticks) {
    tickCount = &ticks;
}

// The ticks so far, for the page's own checks of the pace.
extern "C" EMSCRIPTEN_KEEPALIVE unsigned qxTickCount() {
    return tickCount != nullptr ? *tickCount : 0;
}

// The page sets the canvas's buffer to its size on screen in device pixels;
// the game then draws into all of it.
extern "C" EMSCRIPTEN_KEEPALIVE void qxFitViewport(int width, int height) {
    glViewport(0, 0, width, height);
}

// One of the game's keyboard keys (space, for the page's Launch), as the
// toolkit reports it. Nothing once the game has ended.
extern "C" EMSCRIPTEN_KEEPALIVE void qxPressKey(int key) {
    if (const auto handler = listenedHandlers().key) {
        handler(static_cast<unsigned char>(key), 0, 0);
    }
}

// One of the arrows, by the toolkit's code for it.
extern "C" EMSCRIPTEN_KEEPALIVE void qxPressSpecialKey(int key) {
    if (const auto handler = listenedHandlers().specialKey) {
        handler(key, 0, 0);
    }
}
