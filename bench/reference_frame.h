// What the benchmarks' reference programs share, on the desktop and in a
// page: the game's window (display mode, size, place, title and grey
// background) and the game's first frame drawn by its OpenGL calls alone,
// with the game's values written in: no rules, no keys, no labels.
#pragma once

#include "platform/toolkit.h"

namespace reference {

// Opens a window, or a page's canvas, as the game opens its own.
inline void openGameWindow(int& argc, char** argv) {
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(600, 600);
    glutInitWindowPosition(0, 0);
    glutInit(&argc, argv);
    glutCreateWindow("Qx");
    glClearColor(0.5f, 0.5f, 0.5f, 0.0f);
}

// The game's projection and the state it draws with, set once.
inline void setUpGameView() {
    glViewport(0, 0, 600, 600);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(60.0, 1.0, 1.0, 1000.0);
    glShadeModel(GL_SMOOTH);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    glCullFace(GL_FRONT);
}

// The game's first frame: the clear, the camera, the floor, the board in its
// first place and the ball resting at its start.
inline void drawGameFrame() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(0.0, -2.0, 4.0, 0.0, 5.0, 0.4, 0.0, 1.0, 0.0);
    glTranslatef(0.0f, 2.0f, 0.0f);

    // The floor: black along its near edge, dark teal along its far edge.
    glBegin(GL_QUADS);
    glColor4f(0.0f, 0.5f, 0.5f, 0.0f);
    glVertex3f(-5.0f, 50.0f, 0.0f);
    glColor4f(0.0f, 0.0f, 0.0f, 0.0f);
    glVertex3f(-5.0f, -5.0f, 0.0f);
    glColor4f(0.0f, 0.0f, 0.0f, 0.0f);
    glVertex3f(5.0f, -5.0f, 0.0f);
    glColor4f(0.0f, 0.5f, 0.5f, 0.0f);
    glVertex3f(5.0f, 50.0f, 0.0f);
    glEnd();

    // The board in its first place, in shades of green.
    glPushMatrix();
    glTranslatef(0.0f, 50.0f, 0.0f);
    glBegin(GL_QUADS);
    glColor4f(0.2f, 1.0f, 0.5f, 0.0f);
    glVertex3f(-1.0f, 0.0f, 1.0f);
    glColor4f(0.0f, 1.0f, 0.25f, 0.0f);
    glVertex3f(-1.0f, 0.0f, -1.0f);
    glColor4f(0.25f, 1.0f, 0.0f, 0.0f);
    glVertex3f(1.0f, 0.0f, -1.0f);
    glColor4f(0.5f, 1.0f, 0.0f, 0.0f);
    glVertex3f(1.0f, 0.0f, 1.0f);
    glEnd();
    glPopMatrix();

    // The white ball resting at its start, a unit sphere scaled to its radius.
    glPushMatrix();
    glTranslatef(0.0f, 1.0f, 0.6f);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glScalef(0.5f, 0.5f, 0.5f);
    glutSolidSphere(1.0, 16, 16);
    glPopMatrix();

    glFlush();
    glutSwapBuffers();
}

#if !defined(QX_PLATFORM_WEB)
// The keyboard callback of a desktop reference: Esc ends it, as it ends the
// game.
inline void endOnEscape(unsigned char key, int, int) {
    if (key == 27) {
        glutLeaveMainLoop();
    }
}
#endif

}  // namespace reference
