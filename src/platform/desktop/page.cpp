#include "platform/page.h"

// A desktop game has no page to read it.
void letPageReadTicks(const std::uint32_t& /*ticks*/) {}
