#include "platform/quit.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <GL/freeglut.h>
#endif

void requestQuit() {
#ifdef _WIN32
    // The toolkit's loop ends the process when it meets the quit message.
    PostQuitMessage(0);
#else
    // With the toolkit's default action on leaving, its main loop ends the
    // process with exit code 0 once the current event has been handled.
    glutLeaveMainLoop();
#endif
}
