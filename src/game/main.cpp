#include <GL/glut.h>

#include <cstdio>

#include "controls/handlers.h"
#include "game/command_line.h"
#include "game/game.h"

namespace {

// Exit code for a command line the game cannot start with.
constexpr int kBadCommandLine = 2;

}  // namespace

int main(int argc, char** argv) {
    CommandLine line(argc, argv);
    if (const auto& value = line.refusedGeometry()) {
        std::fprintf(stderr, "qx: cannot open a window of geometry \"%s\"; give WxH+X+Y, W and H from 1 to 8192\n",
                     value->c_str());
        return kBadCommandLine;
    }

    initScene(line.argc(), line.argv());
    glutDisplayFunc(onTick);
    glutIdleFunc(onTick);
    glutMouseFunc(onMouse);
    glutKeyboardFunc(onKey);
    glutSpecialFunc(onSpecialKey);
    glutMainLoop();
    return 0;
}
