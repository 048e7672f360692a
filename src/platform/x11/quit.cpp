#include "platform/quit.h"

#include "platform/toolkit.h"

void requestQuit() {
    // With the toolkit's default action on leaving, its main loop ends the
    // process with exit code 0 once the current event has been handled.
    glutLeaveMainLoop();
}
