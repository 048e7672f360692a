#include "platform/input.h"

#include "platform/toolkit.h"

// The toolkit hears the window and calls the handlers itself.
void listenForInput(const InputHandlers& handlers) {
    glutMouseFunc(handlers.mouse);
    glutKeyboardFunc(handlers.key);
    glutSpecialFunc(handlers.specialKey);
}
