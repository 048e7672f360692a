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
