// Sizing the window for the pixel density of the display it opens on.
#pragma once

// `size`, given in the pixels of a display of ordinary density (96 dots per
// inch), in the pixels of the display the game opens on, so that the window
// takes the same room on a denser display and is drawn sharp at its density.
// Where the windowing system scales windows itself, or leaves their size to
// the user's settings, it is `size` unchanged.
int scaledForDisplay(int size);

// Keeps the window that the toolkit has just created, and whose OpenGL
// context is current, scaled for the display it stands on when it moves to
// one of another density. Does nothing where windows are not told of that.
void followDisplayScale();
