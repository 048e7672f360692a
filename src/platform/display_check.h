// Making sure the toolkit can open its display before it tries.
#pragma once

#include <optional>
#include <string>

// Tries the display the toolkit is to open: `requested`, the command line's
// -display value, when there is one, else the system's default. Gives the
// display's name, as the toolkit would take it, when it cannot be opened,
// so that the game says so itself: the toolkit would print the name raw,
// control bytes and all, however long. Nothing when it opens, or where the
// toolkit opens no display by name.
std::optional<std::string> unopenableDisplay(const std::optional<std::string>& requested);

// Keeps the toolkit from taking the environment's DISPLAY for a display it
// cannot use. On Windows that variable, where it is set at all (under wine,
// say, or by an X server's tools), names an X display, which no display
// device has: it is cleared, so that the toolkit uses the desktop's display.
// Elsewhere DISPLAY is the toolkit's to read and is left alone.
void clearForeignDisplayVariable();
