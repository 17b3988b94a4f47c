#include "display/format_g.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace aerostep {

namespace {

// Drops trailing zeros of the fraction in [begin, end), and the point if
// nothing is left after it; returns the new end.
char* StripFraction(char* begin, char* end) {
    char* point = static_cast<char*>(std::memchr(begin, '.', static_cast<size_t>(end - begin)));
    if (!point) return end;
    while (end > point + 1 && end[-1] == '0') --end;
    if (end == point + 1) --end;
    return end;
}

}  // namespace

int FormatG(double v, char* buf, int size) {
    constexpr int P = 6;  // the default precision of %g
    char tmp[400];        // fixed notation of the largest double at precision <= 9
    char* end = tmp;
    if (std::isnan(v)) {
        end = std::strcpy(tmp, std::signbit(v) ? "-nan" : "nan") + std::strlen(tmp);
    } else if (std::isinf(v)) {
        end = std::strcpy(tmp, v < 0 ? "-inf" : "inf") + std::strlen(tmp);
    } else {
        // The exponent X of the %e form at precision P - 1 picks the style.
        char* const last = tmp + sizeof tmp;
        end = std::to_chars(tmp, last, v, std::chars_format::scientific, P - 1).ptr;
        char* e = static_cast<char*>(std::memchr(tmp, 'e', static_cast<size_t>(end - tmp)));
        int X = 0;
        std::from_chars(e[1] == '+' ? e + 2 : e + 1, end, X);
        if (X < P && X >= -4) {
            end = std::to_chars(tmp, last, v, std::chars_format::fixed, P - 1 - X).ptr;
            end = StripFraction(tmp, end);
        } else {
            char exponent[8];
            const size_t n = static_cast<size_t>(end - e);
            std::memcpy(exponent, e, n);
            end = StripFraction(tmp, e);
            std::memcpy(end, exponent, n);
            end += n;
        }
    }
    int n = static_cast<int>(end - tmp);
    if (size <= 0) return n;
    const int copied = n < size ? n : size - 1;
    std::memcpy(buf, tmp, static_cast<size_t>(copied));
    buf[copied] = '\0';
    return copied;
}

std::string FormatG(double v) {
    char buf[64];
    const int n = FormatG(v, buf, sizeof buf);
    return std::string(buf, static_cast<size_t>(n));
}

}  // namespace aerostep
