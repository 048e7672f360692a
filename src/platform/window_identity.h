// Telling the desktop whose window this is.
#pragma once

// The instance and class names a desktop matches the window by, to the
// game's desktop entry, its name and its icon.
inline constexpr char kWindowInstanceName[] = "qx";
inline constexpr char kWindowClassName[] = "Qx";

// Labels the window that the toolkit has just created, and whose OpenGL
// context is current, with its class (WM_CLASS) and the game's process id
// (_NET_WM_PID). Does nothing where the windowing system has no such labels.
void labelCurrentWindow();
