// What the web page may ask of the running game.
#include <emscripten.h>

#include "scene/scene.h"

// The ticks so far, for the page's own checks of the pace.
extern "C" EMSCRIPTEN_KEEPALIVE unsigned qxTickCount() {
    return frameCount;
}
