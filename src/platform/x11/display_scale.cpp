#include "platform/display_scale.h"

// The window's size is in the pixels the windowing system gives it; any
// scaling for a dense display is the desktop's (or the browser's) own.
int scaledForDisplay(int size) {
    return size;
}

void followDisplayScale() {}
