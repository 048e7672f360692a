#include "platform/main_loop.h"

#include <emscripten.h>

namespace {

void (*idleTick)() = nullptr;

}  // namespace

// The web toolkit's idle callback runs on a timer, far more often than the
// browser shows frames; the browser's frame callback runs once per frame.
void tickWhenIdle(void (*tick)()) {
    idleTick = tick;
}

void runEventLoop() {
    // At the display's rate; does not return, as the desktop loop does not.
    emscripten_set_main_loop(idleTick, 0, 1);
}
