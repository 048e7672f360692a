#include "platform/standard_streams.h"

// A page's standard streams are the browser's console, always there.
void openClosedStandardStreams() {}
