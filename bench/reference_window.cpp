// The plainest toolkit program that draws the game's first frame: the game's
// OpenGL calls per frame (the clear, the camera, the floor, the board and the
// ball) with the game's values written in, and nothing around them: no rules,
// no keys but Esc, no labels. Its display mode, size, place and title are the
// game's, and it draws one frame per display or idle call, as the game does.
// Against it, the start-up benchmark tells the game's own start from what
// drawing its frame costs the renderer.
#include <GL/freeglut.h>
#include <GL/glu.h>

namespace {

void drawFrame() {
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

void onKey(unsigned char key, int, int) {
    if (key == 27) {
        glutLeaveMainLoop();
    }
}

}  // namespace

int main(int argc, char** argv) {
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(600, 600);
    glutInitWindowPosition(0, 0);
    glutInit(&argc, argv);
    glutCreateWindow("Qx");

    glClearColor(0.5f, 0.5f, 0.5f, 0.0f);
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

    glutDisplayFunc(drawFrame);
    glutIdleFunc(drawFrame);
    glutKeyboardFunc(onKey);
    glutMainLoop();
    return 0;
}
