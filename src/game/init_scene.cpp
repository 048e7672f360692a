#include "game/game.h"
#include "platform/platform.h"
#include "platform/toolkit.h"
#include "scene/scene.h"

namespace {

constexpr char kWindowTitle[] = "Qx";

constexpr double kFieldOfView = 60.0;  // degrees, vertical
constexpr double kAspect = 1.0;
constexpr double kNearPlane = 1.0;
constexpr double kFarPlane = 1000.0;

}  // namespace

int initScene(int argc, char** argv) {
    setInitialState();

    // The window's settings come before GLUT's initialisation, so
    // that a size or position on the command line overrides them. The
    // game's own size is scaled for a dense display; a size given on the
    // command line is taken in the display's pixels, as it is written.
    const int side = scaledForDisplay(kWindowSize);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(side, side);
    glutInitWindowPosition(0, 0);
    glutInit(&argc, argv);
    glutCreateWindow(kWindowTitle);
    // The viewport first, which the scaling sets again where it resizes the
    // window; the window's class with its map request. Its other labels wait
    // for the first frame (labelWindowAfterFirstFrame).
    glViewport(0, 0, side, side);
    followDisplayScale();
    labelCurrentWindow();

    glClearColor(0.5f, 0.5f, 0.5f, 0.0f);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(kFieldOfView, kAspect, kNearPlane, kFarPlane);

    glShadeModel(GL_SMOOTH);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    // Clockwise polygons are front faces and front faces are culled: only
    // what runs counter-clockwise on screen is drawn.
    glFrontFace(GL_CW);
    glCullFace(GL_FRONT);
    return 0;
}
