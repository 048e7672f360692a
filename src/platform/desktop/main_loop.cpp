/*
 * Passes both calls straight to GLUT, which holds one idle callback at a time.
 */
#include "platform/main_loop.h"

#include "platform/toolkit.h"

void tickWhenIdle(void (*tick)()) {
    glutIdleFunc(tick);
}

void runEventLoop() {
    glutMainLoop();
}
