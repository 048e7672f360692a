// The plainest program that draws the game's first frame in a page
// (reference_frame.h), one frame per browser frame, as the game's page does:
// no page around it.
#include <emscripten.h>

#include "reference_frame.h"

int main(int argc, char** argv) {
    reference::openGameWindow(argc, argv);
    reference::setUpGameView();
    glutDisplayFunc(reference::drawGameFrame);
    emscripten_set_main_loop(reference::drawGameFrame, 0, 1);
    return 0;
}
