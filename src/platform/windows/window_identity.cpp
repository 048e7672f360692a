#include "platform/window_identity.h"

// Windows matches a window to its program by the executable; there is no
// label to set.
void labelCurrentWindow() {}
