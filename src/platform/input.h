// Hearing the player's keys and mouse buttons.
#pragma once

// The game's handlers, with the toolkit's signatures: a keyboard character,
// a special key by the toolkit's code, a mouse button and its state, each
// with the pointer's place in the window. An empty one is not called.
struct InputHandlers {
    void (*key)(unsigned char key, int x, int y) = nullptr;
    void (*specialKey)(int key, int x, int y) = nullptr;
    void (*mouse)(int button, int state, int x, int y) = nullptr;
};

// Calls `handlers` for the input the game's window receives from now on,
// in place of any given before; empty handlers stop all input. On a desktop
// the toolkit's callbacks serve them. In a web page they hear the canvas
// alone, while it has the keyboard, and never a key held with Ctrl, Alt or
// Meta, so that every other part of the page and the browser's own keys
// keep theirs.
void listenForInput(const InputHandlers& handlers);
