// What the web page may ask of the running game: the ticks so far, and the
// viewport fitted to the canvas's buffer.
#include <emscripten.h>

#include "platform/toolkit.h"
#include "scene/scene.h"

// The ticks so far, for the page's own checks of the pace.
extern "C" EMSCRIPTEN_KEEPALIVE unsigned qxTickCount() {
    return frameCount;
}

// The page sets the canvas's buffer to its size on screen in device pixels;
// the game then draws into all of it.
extern "C" EMSCRIPTEN_KEEPALIVE void qxFitViewport(int width, int height) {
    glViewport(0, 0, width, height);
}
