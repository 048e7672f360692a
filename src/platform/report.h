// Telling the user why the game cannot start.
#pragma once

#include <string>

// Shows `line`, one line of text without its newline, where the user sees it:
// on standard error. A windowed program on Windows has no console of its own,
// so there it goes to standard error when that leads somewhere, else to the
// console the game was started from, else into a message box.
void reportToUser(const std::string& line);
