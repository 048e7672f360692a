// The baseline for the web page: the toolkit's canvas, with the game's display
// mode and size, that only clears and swaps, one frame per browser frame, as
// the game's page does.
#include <emscripten.h>

#include "reference_frame.h"

namespace {

void drawFrame() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glutSwapBuffers();
}

}  // namespace

int main(int argc, char** argv) {
    reference::openGameWindow(argc, argv);
    glutDisplayFunc(drawFrame);
    emscripten_set_main_loop(drawFrame, 0, 1);
    return 0;
}
