#include "platform/display_scale.h"

// For systems that leave a window's scaling to someone else: an X window's
// size is in the display's own pixels and any scaling for a dense display is
// the desktop's; a page's canvas is sized by the page, in the browser's
// pixels. The game's size goes out as it is.
int scaledForDisplay(int size) {
    return size;
}

void followDisplayScale() {}
