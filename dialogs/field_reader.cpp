#include "dialogs/field_reader.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace aerostep {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The text without the blanks around it.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// True when `s` is a decimal floating constant: digits with an optional point
// (at least one digit on either side), then an optional exponent. from_chars
// also reads "inf", "nan" and hexadecimal forms; those are not field numbers.
bool IsDecimal(std::string_view s) {
    std::size_t i = 0;
    std::size_t digits = 0;
    while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t expDigits = 0;
        while (i < s.size() && IsDigit(s[i])) ++i, ++expDigits;
        if (expDigits == 0) return false;
    }
    return i == s.size();
}

// For a decimal whose value is out of the range of double: true when it is
// too small (it then reads as zero, like strtod reads it), false when too
// large. Such a value lies beyond 10^308 or below 10^-307, so the sign of its
// decimal order of magnitude tells the two apart.
bool IsUnderflow(std::string_view s) {
    std::size_t i = 0;
    long long order = 0;  // number of integer digits after leading zeros
    bool nonzero = false;
    for (; i < s.size() && IsDigit(s[i]); ++i) {
        nonzero = nonzero || s[i] != '0';
        if (nonzero) ++order;
    }
    if (i < s.size() && s[i] == '.') {
        for (++i; i < s.size() && IsDigit(s[i]); ++i) {
            if (nonzero) continue;
            if (s[i] != '0')
                nonzero = true;
            else
                --order;  // a zero right after the point
        }
    }
    long long exponent = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        const bool negative = s[i] == '-';
        if (s[i] == '+' || s[i] == '-') ++i;
        for (; i < s.size(); ++i) {
            if (exponent < 1'000'000'000) exponent = exponent * 10 + (s[i] - '0');
        }
        if (negative) exponent = -exponent;
    }
    return order + exponent <= 0;
}

// Splits an optional leading sign off `s`; returns true for a minus.
bool TakeSign(std::string_view& s) {
    if (s.empty() || (s.front() != '+' && s.front() != '-')) return false;
    const bool negative = s.front() == '-';
    s.remove_prefix(1);
    return negative;
}

// A comma between two digits, the only comma and with no point beside it,
// is the decimal point of a locale that writes one: `s` with the comma made
// a point, in `buffer`. Any other text is left as it is.
std::string_view CommaAsPoint(std::string_view s, std::string& buffer) {
    const std::size_t comma = s.find(',');
    if (comma == std::string_view::npos || comma == 0 || comma + 1 >= s.size()) return s;
    if (!IsDigit(s[comma - 1]) || !IsDigit(s[comma + 1])) return s;
    if (s.find(',', comma + 1) != std::string_view::npos) return s;
    if (s.find('.') != std::string_view::npos) return s;
    buffer.assign(s);
    buffer[comma] = '.';
    return buffer;
}

}  // namespace

std::optional<double> ReadDouble(std::string_view text) {
    std::string buffer;
    std::string_view s = CommaAsPoint(Trim(text), buffer);
    if (s.empty()) return std::nullopt;
    const char first = s.front();
    const bool negative = TakeSign(s);
    if (!IsDecimal(s)) return std::nullopt;
    double value = 0.0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec == std::errc::result_out_of_range && IsUnderflow(s)) {
        value = 0.0;
    } else if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    if (value == 0.0 && first != '0') return std::nullopt;
    return negative ? -value : value;
}

std::optional<int> ReadInt(std::string_view text) {
    std::string_view s = Trim(text);
    if (s.empty()) return std::nullopt;
    const char first = s.front();
    // from_chars takes a minus itself (so INT_MIN reads) but no plus; a second
    // sign after a plus is refused here.
    if (first == '+') {
        s.remove_prefix(1);
        if (s.empty() || !IsDigit(s.front())) return std::nullopt;
    } else if (first == '-' && (s.size() < 2 || !IsDigit(s[1]))) {
        return std::nullopt;
    }
    int value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, 10);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    if (value == 0 && first != '0') return std::nullopt;
    return value;
}

bool CanBeginDouble(std::string_view text) {
    std::string s(text);
    s += '1';
    return ReadDouble(s).has_value();
}

bool CanBeginInt(std::string_view text) {
    std::string s(text);
    s += '1';
    return ReadInt(s).has_value();
}

std::string FormatDouble(double value) {
    char buf[64];
    const auto [end, ec] =
        std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    if (ec != std::errc()) return {};
    std::string text(buf, end);
    // Within a hair of the largest double, 15 digits round up past it and the
    // field could not be read back; those few values show all their digits.
    if (std::isfinite(value) && !ReadDouble(text)) {
        const auto [end2, ec2] = std::to_chars(buf, buf + sizeof buf, value);
        if (ec2 == std::errc()) text.assign(buf, end2);
    }
    return text;
}

std::string FormatInt(int value) {
    char buf[16];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    if (ec != std::errc()) return {};
    return std::string(buf, end);
}

}  // namespace aerostep
