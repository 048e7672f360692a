#include "platform/display_check.h"

// The page's canvas is the display; the toolkit takes no name for it.
std::optional<std::string> unopenableDisplay(const std::optional<std::string>&) {
    return std::nullopt;
}
