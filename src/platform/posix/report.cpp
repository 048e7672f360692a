/*
 * Prints through a fixed format, so percent signs in the line stay literal.
 */
#include "platform/report.h"

#include <cstdio>

void reportToUser(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
}
