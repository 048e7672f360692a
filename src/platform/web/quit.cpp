#include "platform/quit.h"

#include <emscripten.h>

#include "platform/input.h"
#include "platform/toolkit.h"

namespace {

// Stands in for the display callback once the game has ended: a redisplay
// asked for by a key just before Esc is still served in the next animation
// frame, and the toolkit calls whatever is registered then, so something
// that does nothing must be.
void showNothing() {}

void exitWithZero(void* /*unused*/) {
    emscripten_force_exit(0);
}

}  // namespace

void requestQuit() {
    // A page cannot close itself: the game stops instead. No more ticks and
    // no more input, then the program ends with 0, which the page shows,
    // once the current event has been handled.
    listenForInput({});
    glutDisplayFunc(showNothing);
    emscripten_cancel_main_loop();
    emscripten_async_call(exitWithZero, nullptr, 0);
}
