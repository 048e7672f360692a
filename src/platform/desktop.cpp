// What the desktop systems (X11 and Windows) share: freeglut's event loop
// and callbacks, and no page.
#include "platform/platform.h"
#include "platform/toolkit.h"

// freeglut hears the window and calls the handlers itself.
void listenForInput(const InputHandlers& handlers) {
    glutMouseFunc(handlers.mouse);
    glutKeyboardFunc(handlers.key);
    glutSpecialFunc(handlers.specialKey);
}

void tickWhenIdle(void (*tick)()) {
    glutIdleFunc(tick);
}

void runEventLoop() {
    glutMainLoop();
}

// A desktop game has no page to read it.
void letPageReadTicks(const std::uint32_t& /*ticks*/) {}
