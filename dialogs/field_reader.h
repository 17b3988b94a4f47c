#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace aerostep {

// Reading and writing of the dialog's number fields, independent of the C
// library's locale (Qt sets it from the environment, and a Russian locale
// would make strtod stop at the decimal point).
//
// A field holds one number with blanks or tabs allowed before and after it and
// nothing else. A double is written in decimal: optional sign, digits with an
// optional decimal point, optional exponent. A comma between two digits
// stands for the decimal point ("1,5" is 1.5), as a Russian keyboard layout
// writes it. An int is a decimal integer with
// an optional sign. A number that comes out as zero is accepted only when the
// first non-blank character is the digit 0, so "-0" and ".0" are refused, and
// so is a decimal that underflows to zero. Infinite, not-a-number and
// out-of-range values are refused: they would reach the solver unnoticed.

// The double in `text`, or nothing when the text is not such a number.
std::optional<double> ReadDouble(std::string_view text);
// The int in `text`, or nothing when the text is not such a number or the
// number does not fit in an int.
std::optional<int> ReadInt(std::string_view text);

// True when a digit typed after `text` makes it read as a number: the text is
// the beginning of a number the user is still typing ("", "-", "0.", "1e",
// "1e-", "-0", "1,") or a number that goes on. A text that no digit can
// mend ("1e999", "0x", ",", "1.5,", "- ") is not.
bool CanBeginDouble(std::string_view text);
bool CanBeginInt(std::string_view text);

// Display form of a double: the shortest of at most 15 significant digits, as
// "%.15g" writes it in the C locale ("0.8", "4", "1e-05"). The few values so
// close to the largest double that 15 digits would round past it are written
// with all the digits they need, so that every display form reads back.
std::string FormatDouble(double value);
// Display form of an int: decimal.
std::string FormatInt(int value);

}  // namespace aerostep
