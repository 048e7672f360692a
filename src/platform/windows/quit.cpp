#include "platform/quit.h"

#include <windows.h>

void requestQuit() {
    // The toolkit's loop ends the process when it meets the quit message.
    PostQuitMessage(0);
}
