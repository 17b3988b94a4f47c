#pragma once

// C's "%g" (precision 6) independent of the locale: always a '.' decimal point.
#include <string>

namespace aerostep {

// Writes "%g" of v into buf (at least 32 chars, NUL-terminated); returns the length.
int FormatG(double v, char* buf, int size);
std::string FormatG(double v);

}  // namespace aerostep
