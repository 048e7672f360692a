// The game's input heard on the canvas.
//
// The web toolkit listens on the whole window: it takes every key the page
// receives, wherever the focus is, and cancels what the browser would do with
// it (Tab, F5, text typed into another field of the page), and it cancels the
// mouse button's default too, so that a click never gives the canvas focus,
// whenever one of its callbacks is set. None of them is: the game hears only
// the canvas, while it has focus, and keys pressed with Ctrl, Alt or Meta not
// at all. Its own keys,
// the arrows, space and Esc, have their defaults (scrolling) cancelled;
// another character typed on the canvas reaches the key handler as on the
// desktop (it changes nothing but asks for a frame) and keeps its meaning in
// the browser, as does every other key. A click focuses the canvas.
#include "platform/input.h"

#include <emscripten/html5.h>

#include <cstring>

#include "platform/key_codes.h"
#include "platform/toolkit.h"
#include "platform/web/input_handlers.h"

namespace {

constexpr char kCanvas[] = "#canvas";

// The printable ASCII characters, from space to the one before Delete.
constexpr unsigned char kFirstPrintable = ' ';
constexpr unsigned char kDelete = 127;

InputHandlers listened;

// The toolkit's code of one of the arrows, or 0 for any other key.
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

// The toolkit's character for Esc or a printable ASCII character, or 0 for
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

const InputHandlers& listenedHandlers() {
    return listened;
}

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
