// Making sure the standard streams are open before anything else opens a file.
#pragma once

// Opens /dev/null on whichever of descriptors 0, 1 and 2 is closed.
//
// A program started with one of them closed would otherwise hand that number
// to the next file it opens: the X connection, say, into which the first
// line the OpenGL driver writes to "standard error" would then go, corrupting
// the protocol stream and hanging the toolkit's start-up.
void openClosedStandardStreams();
