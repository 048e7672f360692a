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

namespace {

// The idle callback's tick.
void (*idleTick)() = nullptr;

// The first idle tick, and then, with its frame out, the labels that would
// have held that frame up; the tick alone from then on.
void firstIdleTick() {
    glutIdleFunc(idleTick);
    idleTick();
    labelWindowAfterFirstFrame();
}

}  // namespace

void tickWhenIdle(void (*tick)()) {
    idleTick = tick;
    glutIdleFunc(tick == nullptr ? nullptr : firstIdleTick);
}

void runEventLoop() {
    glutMainLoop();
}

// A desktop game has no page to read it.
void letPageReadTicks(const std::uint32_t& /*ticks*/) {}
