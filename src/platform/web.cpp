// The platform in a web page, built with emscripten: the game draws on the
// page's canvas, hears it, and is read by the page's script.
#include <emscripten.h>
#include <emscripten/html5.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/toolkit.h"

// --- Input, heard on the canvas
//
// The web toolkit would listen on the whole window and cancel the browser's
// own use of every key and click once one of its callbacks is set; none is.
// The page owns the keyboard (share/web/qx-loader.js): it hears the canvas
// alone, cancels the defaults of the game's keys only and hands each key to
// the game through qxPressKey and qxPressSpecialKey below, by the codes of
// key_codes.h. The mouse's buttons are heard here.

namespace {

constexpr char kCanvas[] = "#canvas";

InputHandlers listened;

// Buttons on the canvas reach the handler; the browser still does what it
// does with a click, focusing the canvas among other things.
EM_BOOL onMouseButton(int eventType, const EmscriptenMouseEvent* event, void* /*userData*/) {
    if (listened.mouse != nullptr) {
        const int state = eventType == EMSCRIPTEN_EVENT_MOUSEDOWN ? GLUT_DOWN : GLUT_UP;
        listened.mouse(event->button, state, static_cast<int>(event->targetX), static_cast<int>(event->targetY));
    }
    return EM_FALSE;
}

}  // namespace

// Registering a listener adds one beside those already there, so the old
// ones go first; the canvas is listened to while a handler wants it. The
// keys reach the handlers through the page's calls below.
void listenForInput(const InputHandlers& handlers) {
    listened = handlers;
    emscripten_set_mousedown_callback(kCanvas, nullptr, EM_FALSE, nullptr);
    emscripten_set_mouseup_callback(kCanvas, nullptr, EM_FALSE, nullptr);
    if (listened.mouse != nullptr) {
        emscripten_set_mousedown_callback(kCanvas, nullptr, EM_FALSE, onMouseButton);
        emscripten_set_mouseup_callback(kCanvas, nullptr, EM_FALSE, onMouseButton);
    }
}

// --- The event loop

namespace {

void (*idleTick)() = nullptr;

// Stands in for the display callback once the game has ended: a redisplay
// asked for by a key just before Esc is still served in the next animation
// frame, and the web toolkit calls whatever is registered then, so something
// that does nothing must be.
void showNothing() {}

void exitWithZero(void* /*unused*/) {
    emscripten_force_exit(0);
}

}  // namespace

// The web toolkit's idle callback runs on a timer, far more often than the
// browser shows frames; the browser's frame callback runs once per frame.
void tickWhenIdle(void (*tick)()) {
    idleTick = tick;
}

void runEventLoop() {
    // At the display's rate; does not return, as the desktop loop does not.
    emscripten_set_main_loop(idleTick, 0, 1);
}

void requestQuit() {
    // A page cannot close itself: the game stops instead. No more ticks and
    // no more input, then the program ends with 0, which the page shows,
    // once the current event has been handled.
    listenForInput({});
    glutDisplayFunc(showNothing);
    emscripten_cancel_main_loop();
    emscripten_async_call(exitWithZero, nullptr, 0);
}

// --- The page
//
// What the page's script may ask of the running game: the ticks so far, the
// viewport fitted to the canvas's buffer, and the keys pressed on the canvas
// or by its touch controls and gamepads. These are the only names the
// script calls.

namespace {

const std::uint32_t* tickCount = nullptr;

}  // namespace

void letPageReadTicks(const std::uint32_t& ticks) {
    tickCount = &ticks;
}

// The ticks so far, for the page's own checks of the pace.
extern "C" EMSCRIPTEN_KEEPALIVE unsigned qxTickCount() {
    return tickCount != nullptr ? *tickCount : 0;
}

// The page sets the canvas's buffer to its size on screen in device pixels;
// the game then draws into all of it.
extern "C" EMSCRIPTEN_KEEPALIVE void qxFitViewport(int width, int height) {
    glViewport(0, 0, width, height);
}

// A keyboard key (Esc, space, any printable ASCII character) as GLUT
// reports it: by its character. Nothing once the game has ended.
extern "C" EMSCRIPTEN_KEEPALIVE void qxPressKey(int key) {
    if (const auto handler = listened.key) {
        handler(static_cast<unsigned char>(key), 0, 0);
    }
}

// One of the arrows, by GLUT's code for it.
extern "C" EMSCRIPTEN_KEEPALIVE void qxPressSpecialKey(int key) {
    if (const auto handler = listened.specialKey) {
        handler(key, 0, 0);
    }
}

// --- What a page has or needs nothing of

// Standard error is the page's: the runtime hands each line written there
// to it. Written as it is, the line needs none of printf's formatting.
void reportToUser(const std::string& line) {
    const std::string text = line + "\n";
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = write(STDERR_FILENO, text.data() + done, text.size() - done);
        if (written <= 0) {
            return;
        }
        done += static_cast<size_t>(written);
    }
}

// A page's standard streams are the browser's console, always there.
void openClosedStandardStreams() {}

// The canvas belongs to its page; there is no window to label.
void labelCurrentWindow() {}
void labelWindowAfterFirstFrame() {}

// A page's canvas is sized by the page, in the browser's pixels: the game's
// size goes out as it is.
int scaledForDisplay(int size) {
    return size;
}

void followDisplayScale() {}
