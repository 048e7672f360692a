#include "platform/quit.h"

#if defined(_WIN32)
#include <windows.h>
#elif defined(__EMSCRIPTEN__)
#include <GL/glut.h>
#include <emscripten.h>
#else
#include <GL/freeglut.h>
#endif

#ifdef __EMSCRIPTEN__
namespace {

void exitWithZero(void* /*unused*/) {
    emscripten_force_exit(0);
}

}  // namespace
#endif

void requestQuit() {
#if defined(_WIN32)
    // The toolkit's loop ends the process when it meets the quit message.
    PostQuitMessage(0);
#elif defined(__EMSCRIPTEN__)
    // A page cannot close itself: the game stops instead. No more ticks and
    // no more input, then the program ends with 0, which the page shows,
    // once the current event has been handled.
    glutKeyboardFunc(nullptr);
    glutSpecialFunc(nullptr);
    glutMouseFunc(nullptr);
    glutDisplayFunc(nullptr);
    emscripten_cancel_main_loop();
    emscripten_async_call(exitWithZero, nullptr, 0);
#else
    // With the toolkit's default action on leaving, its main loop ends the
    // process with exit code 0 once the current event has been handled.
    glutLeaveMainLoop();
#endif
}
