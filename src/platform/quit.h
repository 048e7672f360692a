// Ending the program from inside the toolkit's event loop.
#pragma once

// Asks for the end of the program with exit code 0. The toolkit's event loop
// takes the request up and ends the process; the caller goes on until then.
void requestQuit();
