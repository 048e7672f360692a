#include "platform/standard_streams.h"

// A Windows program's standard handles are not numbers the next file takes,
// so there is nothing to mend.
void openClosedStandardStreams() {}
