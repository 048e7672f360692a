#include "platform/window_identity.h"

// The canvas belongs to its page; there is no window to label.
void labelCurrentWindow() {}
