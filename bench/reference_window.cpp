// The plainest toolkit program that draws the game's first frame
// (reference_frame.h), one frame per display or idle call as the game does;
// Esc ends it. Against it, the start-up benchmark tells the game's own start
// from what drawing its frame costs the renderer.
#include "reference_frame.h"

int main(int argc, char** argv) {
    reference::openGameWindow(argc, argv);
    reference::setUpGameView();
    glutDisplayFunc(reference::drawGameFrame);
    glutIdleFunc(reference::drawGameFrame);
    glutKeyboardFunc(reference::endOnEscape);
    glutMainLoop();
    return 0;
}
