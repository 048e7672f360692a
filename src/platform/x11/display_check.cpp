#include "platform/display_check.h"

#include <X11/Xlib.h>

void clearForeignDisplayVariable() {}

// Opens the display and closes it again; the toolkit opens its own.
std::optional<std::string> unopenableDisplay(const std::optional<std::string>& requested) {
    const char* name = requested ? requested->c_str() : nullptr;
    if (Display* display = XOpenDisplay(name)) {
        XCloseDisplay(display);
        return std::nullopt;
    }
    // The name Xlib tried: DISPLAY's value when none was given.
    return std::string(XDisplayName(name));
}
