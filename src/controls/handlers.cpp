/*
 * Routes GLUT key events to the toolkit-free key rules, which act on the scene's shared ball.
 */
#include "controls/handlers.h"

#include "controls/keys.h"
#include "platform/platform.h"
#include "platform/toolkit.h"
#include "scene/scene.h"

// onSpecialKey passes GLUT's codes on unconverted, so a mismatch would make applySpecialKey miss
// or confuse arrows.
static_assert(kLeftKey == GLUT_KEY_LEFT && kUpKey == GLUT_KEY_UP && kRightKey == GLUT_KEY_RIGHT &&
                  kDownKey == GLUT_KEY_DOWN,
              "the arrow codes must be GLUT's");

void onKey(unsigned char key, int /*x*/, int /*y*/) {
    if (isQuitKey(key)) {
        requestQuit();
    } else {
        applyKey(ball, key);
    }
    // Runs for every key, even one that quits or changes nothing.
    glutPostRedisplay();
}

void onSpecialKey(int key, int /*x*/, int /*y*/) {
    applySpecialKey(ball, key);
    glutPostRedisplay();
}

void onMouse(int /*button*/, int /*state*/, int /*x*/, int /*y*/) {}
