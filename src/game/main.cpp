#include <GL/glut.h>

#include "controls/handlers.h"
#include "game/game.h"

int main(int argc, char** argv) {
    initScene(argc, argv);
    glutDisplayFunc(onTick);
    glutIdleFunc(onTick);
    glutMouseFunc(onMouse);
    glutKeyboardFunc(onKey);
    glutSpecialFunc(onSpecialKey);
    glutMainLoop();
    return 0;
}
