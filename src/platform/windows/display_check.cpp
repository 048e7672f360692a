#include "platform/display_check.h"

#include <windows.h>

#include <cstdlib>

void clearForeignDisplayVariable() {
    _putenv("DISPLAY=");
}

// The toolkit takes a -display value for the name of a display device, and
// without one the desktop's display (DISPLAY cleared above). A -display
// value must name a device Windows opens.
std::optional<std::string> unopenableDisplay(const std::optional<std::string>& requested) {
    if (!requested) {
        return std::nullopt;
    }
    if (const HDC device = CreateDCA(requested->c_str(), nullptr, nullptr, nullptr)) {
        DeleteDC(device);
        return std::nullopt;
    }
    return requested;
}
