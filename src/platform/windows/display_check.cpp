#include "platform/display_check.h"

#include <windows.h>

#include <cstdlib>

// The toolkit takes a -display value for the name of a display device, and
// without one the environment's DISPLAY. On Windows that variable, where it
// is set at all (under wine, say, or from an X server's tools), holds an X
// display's name, which no device has: it is dropped, and the toolkit uses
// the desktop's display. A -display value must name a device Windows opens.
std::optional<std::string> unopenableDisplay(const std::optional<std::string>& requested) {
    if (!requested) {
        _putenv("DISPLAY=");
        return std::nullopt;
    }
    if (const HDC device = CreateDCA(requested->c_str(), nullptr, nullptr, nullptr)) {
        DeleteDC(device);
        return std::nullopt;
    }
    return requested;
}
