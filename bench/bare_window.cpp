// The baseline for a toolkit program on this renderer: the game's window, with
// the same display mode, size, place and title, that only clears and swaps,
// one frame per display or idle call, as the game does.
//
// With a count N as its argument it clears to white from the N-th frame on,
// so that a watcher can tell when N frames have been drawn.
#include <cstdlib>

#include "reference_frame.h"

namespace {

unsigned long framesBeforeWhite = 0;  // 0: never
unsigned long frames = 0;

void drawFrame() {
    if (++frames == framesBeforeWhite) {
        glClearColor(1.0f, 1.0f, 1.0f, 0.0f);
    }
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glutSwapBuffers();
}

}  // namespace

int main(int argc, char** argv) {
    reference::openGameWindow(argc, argv);
    if (argc > 1) {
        framesBeforeWhite = std::strtoul(argv[1], nullptr, 10);
    }
    glutDisplayFunc(drawFrame);
    glutIdleFunc(drawFrame);
    glutKeyboardFunc(reference::endOnEscape);
    glutMainLoop();
    return 0;
}
