/*
 * Draws a frame straight from the scene's globals. The camera's matrix is set first and serves the
 * whole frame: the floor is drawn in it directly, while the board and the ball push a copy, shift
 * it to their own origin and pop it again.
 */
#include "scene/render.h"

#include "platform/toolkit.h"
#include "scene/motion.h"

namespace {

// The ball is a unit sphere scaled to its radius.
constexpr double kSphereRadius = 1.0;
constexpr int kSphereSlices = 16;
constexpr int kSphereStacks = 16;

void placeCamera() {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(eye.x, eye.y, eye.z, centre.x, centre.y, centre.z, 0.0, 1.0, 0.0);
    // Applied after the look-at, this shifts the scene, not the eye: with an offset of 2, y = 1 is
    // viewed as y = 3.
    glTranslatef(sceneOffset.x, sceneOffset.y, sceneOffset.z);
}

void drawBoard() {
    glPushMatrix();
    glTranslatef(target.origin.x, target.origin.y, target.origin.z);
    drawQuad(target.corners[0], target.corners[1], target.corners[2], target.corners[3]);
    glPopMatrix();
}

void drawBall() {
    glPushMatrix();
    glTranslatef(ball.body.x, ball.body.y, ball.body.z);
    glColor4f(ball.body.r, ball.body.g, ball.body.b, ball.body.a);
    glScalef(ball.scale, ball.scale, ball.scale);
    glutSolidSphere(kSphereRadius, kSphereSlices, kSphereStacks);
    glPopMatrix();
}

void drawCorner(const Vertex& corner) {
    glColor4f(corner.r, corner.g, corner.b, corner.a);
    glVertex3f(corner.x, corner.y, corner.z);
}

}  // namespace

void drawQuad(const Vertex& first, const Vertex& second, const Vertex& third, const Vertex& fourth) {
    glBegin(GL_QUADS);
    drawCorner(first);
    drawCorner(second);
    drawCorner(third);
    drawCorner(fourth);
    glEnd();
}

void renderScene() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    placeCamera();
    drawQuad(floorQuad[0], floorQuad[1], floorQuad[2], floorQuad[3]);
    drawBoard();
    // Stepping before the ball is drawn shows its new position, and ties its motion to frames
    // drawn.
    stepBall(ball);
    if (ball.inFlight) {
        drawBall();
    }
    glFlush();
    glutSwapBuffers();
}
