// The toolkit's keyboard and mouse callbacks, supplied under their own names
// so that the game registers its handlers as on the desktop.
//
// The web toolkit listens on the whole window: it takes every key the page
// receives, wherever the focus is, and cancels what the browser would do with
// it (Tab, F5, text typed into another field of the page), and it cancels the
// mouse button's default too, so that a click never gives the canvas focus.
// Here the game hears only the canvas, while it has focus, and keys pressed
// with Ctrl, Alt or Meta not at all. Its own keys, the arrows, space and Esc,
// have their defaults (scrolling) cancelled; another character typed on the
// canvas reaches the key handler as on the desktop (it changes nothing but
// asks for a frame) and keeps its meaning in the browser, as does every
// other key. A click focuses the canvas.
#include <emscripten/html5.h>

#include <cstring>

#include "platform/toolkit.h"

namespace {

constexpr char kCanvas[] = "#canvas";
constexpr unsigned char kSpace = ' ';
constexpr unsigned char kEscape = 27;
constexpr unsigned char kDelete = 127;

void (*keyHandler)(unsigned char, int, int) = nullptr;
void (*specialKeyHandler)(int, int, int) = nullptr;
void (*mouseHandler)(int, int, int, int) = nullptr;

// The toolkit's code of one of the arrows, or 0 for any other key.
int arrowCode(const char* key) {
    struct Arrow {
        const char* name;
        int code;
    };
    static constexpr Arrow kArrows[] = {
        {"ArrowLeft", GLUT_KEY_LEFT},
        {"ArrowRight", GLUT_KEY_RIGHT},
        {"ArrowUp", GLUT_KEY_UP},
        {"ArrowDown", GLUT_KEY_DOWN},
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
        return kEscape;
    }
    const auto first = static_cast<unsigned char>(key[0]);
    if (first >= kSpace && first < kDelete && key[1] == '\0') {
        return first;
    }
    return 0;
}

bool isGameKey(unsigned char character) {
    return character == kSpace || character == kEscape;
}

// Hands a key to the game's handlers and cancels the default of the game's
// own keys; leaves every other key's default to the browser. The pointer's
// place is not tracked: the game's handlers do not use it.
EM_BOOL onKeyDown(int /*eventType*/, const EmscriptenKeyboardEvent* event, void* /*userData*/) {
    if (event->ctrlKey || event->altKey || event->metaKey) {
        return EM_FALSE;
    }
    if (const int arrow = arrowCode(event->key); arrow != 0 && specialKeyHandler != nullptr) {
        specialKeyHandler(arrow, 0, 0);
        return EM_TRUE;
    }
    if (const unsigned char character = characterCode(event->key); character != 0 && keyHandler != nullptr) {
        keyHandler(character, 0, 0);
        return isGameKey(character) ? EM_TRUE : EM_FALSE;
    }
    return EM_FALSE;
}

// Buttons on the canvas reach the handler; the browser still does what it
// does with a click, focusing the canvas among other things.
EM_BOOL onMouseButton(int eventType, const EmscriptenMouseEvent* event, void* /*userData*/) {
    if (mouseHandler != nullptr) {
        const int state = eventType == EMSCRIPTEN_EVENT_MOUSEDOWN ? GLUT_DOWN : GLUT_UP;
        mouseHandler(event->button, state, static_cast<int>(event->targetX), static_cast<int>(event->targetY));
    }
    return EM_FALSE;
}

// Listens for keys on the canvas, once, while either key handler is set.
// Registering a listener adds one beside those already there, so the old
// one goes first.
void listenForKeys() {
    emscripten_set_keydown_callback(kCanvas, nullptr, EM_FALSE, nullptr);
    if (keyHandler != nullptr || specialKeyHandler != nullptr) {
        emscripten_set_keydown_callback(kCanvas, nullptr, EM_FALSE, onKeyDown);
    }
}

}  // namespace

// One of the game's keyboard keys (space, for the page's Launch), as the
// toolkit reports it.
extern "C" EMSCRIPTEN_KEEPALIVE void qxPressKey(int key) {
    if (keyHandler != nullptr) {
        keyHandler(static_cast<unsigned char>(key), 0, 0);
    }
}

// One of the arrows, by the toolkit's code for it.
extern "C" EMSCRIPTEN_KEEPALIVE void qxPressSpecialKey(int key) {
    if (specialKeyHandler != nullptr) {
        specialKeyHandler(key, 0, 0);
    }
}

void glutKeyboardFunc(void (*handler)(unsigned char, int, int)) {
    keyHandler = handler;
    listenForKeys();
}

void glutSpecialFunc(void (*handler)(int, int, int)) {
    specialKeyHandler = handler;
    listenForKeys();
}

void glutMouseFunc(void (*handler)(int, int, int, int)) {
    mouseHandler = handler;
    emscripten_set_mousedown_callback(kCanvas, nullptr, EM_FALSE, nullptr);
    emscripten_set_mouseup_callback(kCanvas, nullptr, EM_FALSE, nullptr);
    if (handler != nullptr) {
        emscripten_set_mousedown_callback(kCanvas, nullptr, EM_FALSE, onMouseButton);
        emscripten_set_mouseup_callback(kCanvas, nullptr, EM_FALSE, onMouseButton);
    }
}
