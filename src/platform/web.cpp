// The platform in a web page, built with emscripten: the game draws on the
// page's canvas, hears it, and is read by the page's script.
#include <emscripten.h>
#include <emscripten/html5.h>
#include <unistd.h>

#include <cstring>

#include "platform/key_codes.h"
#include "platform/platform.h"
#include "platform/toolkit.h"

// --- Input, heard on the canvas
//
// The web toolkit would listen on the whole window and cancel the browser's
// own use of every key and click once one of its callbacks is set; none is.
// The game hears the canvas alone, while it has focus, never a key held with
// Ctrl, Alt or Meta, and cancels the defaults (scrolling) of its own keys
// only: the arrows, space and Esc.

namespace {

constexpr char kCanvas[] = "#canvas";

// The printable ASCII characters, from space to the one before Delete.
constexpr unsigned char kFirstPrintable = ' ';
constexpr unsigned char kDelete = 127;

InputHandlers listened;

// GLUT's code of one of the arrows, or 0 for any other key.
int arrowCode(const char* key) {
    struct Arrow {
        const char* name;
        int code;
    };
    static constexpr Arrow kArrows[] = {
        {"ArrowLeft", kLeftKey},
        {"ArrowRight", kRightKey},
        {"ArrowUp", kUpKey},
        {"ArrowDown", kDownKey},
    };
    for (const Arrow& arrow : kArrows) {
        if (std::strcmp(key, arrow.name) == 0) {
            return arrow.code;
        }
    }
    return 0;
}

// GLUT's character for Esc or a printable ASCII character, or 0 for
// any other key.
unsigned char characterCode(const char* key) {
    if (std::strcmp(key, "Escape") == 0) {
        return kEscapeKey;
    }
    const auto first = static_cast<unsigned char>(key[0]);
    if (first >= kFirstPrintable && first < kDelete && key[1] == '\0') {
        return first;
    }
    return 0;
}

bool isGameKey(unsigned char character) {
    return character == kSpaceKey || character == kEscapeKey;
}

// Hands a key to the game's handlers and cancels the default of the game's
// own keys; leaves every other key's default to the browser. The pointer's
// place is not tracked: the game's handlers do not use it.
EM_BOOL onKeyDown(int /*eventType*/, const EmscriptenKeyboardEvent* event, void* /*userData*/) {
    if (event->ctrlKey || event->altKey || event->metaKey) {
        return EM_FALSE;
    }
    if (const int arrow = arrowCode(event->key); arrow != 0 && listened.specialKey != nullptr) {
        listened.specialKey(arrow, 0, 0);
        return EM_TRUE;
    }
    if (const unsigned char character = characterCode(event->key); character != 0 && listened.key != nullptr) {
        listened.key(character, 0, 0);
        return isGameKey(character) ? EM_TRUE : EM_FALSE;
    }
    return EM_FALSE;
}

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
// ones go first; the canvas is listened to while a handler wants it.
void listenForInput(const InputHandlers& handlers) {
    listened = handlers;
    emscripten_set_keydown_callback(kCanvas, nullptr, EM_FALSE, nullptr);
    emscripten_set_mousedown_callback(kCanvas, nullptr, EM_FALSE, nullptr);
    emscripten_set_mouseup_callback(kCanvas, nullptr, EM_FALSE, nullptr);
    if (listened.key != nullptr || listened.specialKey != nullptr) {
        emscripten_set_keydown_callback(kCanvas, nullptr, EM_FALSE, onKeyDown);
    }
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
// viewport fitted to the canvas's buffer, and the game's keys pressed by its
// touch controls and gamepads. These are the only names the script calls.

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

// One of the game's keyboard keys (space, for the page's Launch), as
// GLUT reports it. Nothing once the game has ended.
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
