// Reading and writing of the dialog's number fields: worked cases, a property
// test against a plain reference reading, and the same under a Russian locale.
#include "dialogs/field_reader.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>

// GCC 12 warns falsely inside <regex> and <functional> when built with the
// sanitizers (maybe-uninitialized in std::function's copy).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <functional>
#include <regex>
#pragma GCC diagnostic pop

namespace aerostep {
namespace {

// The reference reading, written the plain way: the text must match the
// decimal grammar (blanks and tabs around it, a comma between digits taken
// for the point), then the C library converts it in the C locale; not finite
// is refused, and so is a zero whose first non-blank character is not the
// digit 0.
class Reference {
  public:
    Reference() : m_c(newlocale(LC_ALL_MASK, "C", nullptr)) {}
    ~Reference() { freelocale(m_c); }

    std::optional<double> Double(std::string text) const {
        static const std::regex grammar(
            R"(^[ \t]*[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?[ \t]*$)");
        // Digits, a comma and digits: the comma is a decimal point.
        static const std::regex comma(R"(^[ \t]*[+-]?[0-9]+,[0-9]+([eE][+-]?[0-9]+)?[ \t]*$)");
        if (std::regex_match(Squeezed(text), comma)) text[text.find(',')] = '.';
        if (!std::regex_match(Squeezed(text), grammar)) return std::nullopt;
        const double v = strtod_l(text.c_str(), nullptr, m_c);
        if (!std::isfinite(v)) return std::nullopt;
        if (v == 0.0 && FirstNonBlank(text) != '0') return std::nullopt;
        return v;
    }

    std::optional<int> Int(const std::string& text) const {
        static const std::regex grammar(R"(^[ \t]*[+-]?[0-9]+[ \t]*$)");
        if (!std::regex_match(Squeezed(text), grammar)) return std::nullopt;
        errno = 0;
        const long long v = strtoll_l(text.c_str(), nullptr, 10, m_c);
        if (errno == ERANGE || v < INT_MIN || v > INT_MAX) return std::nullopt;
        if (v == 0 && FirstNonBlank(text) != '0') return std::nullopt;
        return static_cast<int>(v);
    }

    std::string Format(double v) const {
        locale_t old = uselocale(m_c);
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.15g", v);
        uselocale(old);
        return buf;
    }

  private:
    // The text with every run of one digit or blank cut to a single one: the
    // grammars match it exactly when they match the text, and std::regex
    // recurses per character, too deep for the very long test texts.
    static std::string Squeezed(const std::string& text) {
        std::string s;
        for (char c : text) {
            const bool runs = (c >= '0' && c <= '9') || c == ' ' || c == '\t';
            if (!(runs && !s.empty() && s.back() == c)) s += c;
        }
        return s;
    }
    static char FirstNonBlank(const std::string& text) {
        const auto i = text.find_first_not_of(" \t");
        return i == std::string::npos ? '\0' : text[i];
    }
    locale_t m_c;
};

struct DoubleCase {
    const char* text;
    std::optional<double> expected;
};

TEST(FieldReader, ReadsDoublesAsTheFieldRulesSay) {
    const DoubleCase cases[] = {
        {"3", 3.0},
        {" 1.4 ", 1.4},
        {"\t0.8\t", 0.8},
        {"+1.5", 1.5},
        {"-2", -2.0},
        {"1.", 1.0},
        {".5", 0.5},
        {"1e3", 1000.0},
        {"1E-2", 0.01},
        {"0", 0.0},
        {"0.000", 0.0},
        {"  0e5", 0.0},
        {"4.9e-324", 4.9e-324},  // smallest subnormal: finite and not zero
        {"1.7976931348623157e308", 1.7976931348623157e308},
        // A comma between digits is the decimal point.
        {"1,5", 1.5},
        {" -2,25e1 ", -22.5},
        {"0,0", 0.0},
        // Refused: not one decimal number, or zero without a leading 0.
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"-0", std::nullopt},
        {"+0", std::nullopt},
        {".0", std::nullopt},
        {"1e-999", std::nullopt},  // underflows to zero
        {"0.5e-999", 0.0},         // underflows to zero, but begins with 0
        {"1e-400", std::nullopt},
        // Refused: would reach the solver as infinity or NaN.
        {"1e999", std::nullopt},
        {"-1e999", std::nullopt},
        {"1.8e308", std::nullopt},
        {"inf", std::nullopt},
        {"-infinity", std::nullopt},
        {"nan", std::nullopt},
        {"NAN(0)", std::nullopt},
        // Refused: not decimal, or more than the number.
        {"0x10", std::nullopt},
        {",5", std::nullopt},  // a comma not between digits
        {"1,", std::nullopt},
        {"-,5", std::nullopt},
        {"1,5,0", std::nullopt},  // two commas, or a comma and a point
        {"1.5,0", std::nullopt},
        {"1,,5", std::nullopt},
        {"1, 5", std::nullopt},
        {"1e1,5", std::nullopt},
        {"+-1", std::nullopt},
        {"--1", std::nullopt},
        {"1 2", std::nullopt},
        {"1e", std::nullopt},
        {"e5", std::nullopt},
        {".", std::nullopt},
        {"-", std::nullopt},
        {"1.4abc", std::nullopt},
        {"1.4\n", std::nullopt},
        {"\xd0\x9f", std::nullopt},      // Cyrillic П
        {"\xef\xbc\x91", std::nullopt},  // fullwidth digit one
    };
    for (const auto& c : cases) {
        const auto got = ReadDouble(c.text);
        EXPECT_EQ(got, c.expected)
            << "text \"" << c.text << "\": got " << (got ? std::to_string(*got) : "unreadable");
    }
}

struct IntCase {
    const char* text;
    std::optional<int> expected;
};

TEST(FieldReader, ReadsIntsAsTheFieldRulesSay) {
    const IntCase cases[] = {
        {"80", 80},
        {" -5\t", -5},
        {"+7", 7},
        {"007", 7},
        {"0", 0},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"2147483648", std::nullopt},  // does not fit in an int
        {"-2147483649", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"-0", std::nullopt},
        {"+0", std::nullopt},
        {"1.0", std::nullopt},
        {"1e2", std::nullopt},
        {"0x10", std::nullopt},
        {"+-1", std::nullopt},
        {"-+1", std::nullopt},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"12 3", std::nullopt},
        {"٣", std::nullopt},  // Arabic-Indic digit three
    };
    for (const auto& c : cases) {
        const auto got = ReadInt(c.text);
        EXPECT_EQ(got, c.expected)
            << "text \"" << c.text << "\": got " << (got ? std::to_string(*got) : "unreadable");
    }
}

// The beginnings of a number that a field keeps while the user types; texts
// that no further digit can make a number are not beginnings.
TEST(FieldReader, TellsTheBeginningsOfANumber) {
    const struct {
        const char* text;
        bool isDouble, isInt;
    } cases[] = {
        {"", true, true},         {" ", true, true},           {"-", true, true},
        {"+", true, true},        {"0", true, true},           {"-0", true, true},
        {"24", true, true},       {".", true, false},          {"-.", true, false},
        {"0.", true, false},      {".0", true, false},         {"-0.0", true, false},
        {"1e", true, false},      {"1e-", true, false},        {"1E+", true, false},
        {"0e", true, false},      {"1e-3", true, false},       {"1 ", false, false},
        {"- ", false, false},     {"-0e", false, false},       {"1e999", false, false},
        {"1e-999", false, false}, {"e", false, false},         {"1,", true, false},
        {"0x", false, false},     {"n", false, false},         {"1.5", true, false},
        {"+-", false, false},     {"2147483648", true, false}, {"\xd0\x9f", false, false},
        {",", false, false},      {"1.5,", false, false},      {"1,5,", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CanBeginDouble(c.text), c.isDouble) << "double text \"" << c.text << '"';
        EXPECT_EQ(CanBeginInt(c.text), c.isInt) << "int text \"" << c.text << '"';
    }
}

TEST(FieldReader, FormatsLikePercentG15) {
    const struct {
        double value;
        const char* text;
    } cases[] = {{0.8, "0.8"},
                 {4.0, "4"},
                 {1.4 - 0.1, "1.3"},
                 {1.1 - 0.1, "1"},
                 {1e-5, "1e-05"},
                 {1e15, "1e+15"},
                 {0.1 + 0.2, "0.3"},
                 {-3.0, "-3"},
                 {123456789012345.0, "123456789012345"},
                 {1.0 / 3.0, "0.333333333333333"}};
    for (const auto& c : cases) EXPECT_EQ(FormatDouble(c.value), c.text) << "value " << c.value;
    // "%.15g" would give 1.79769313486232e+308, beyond the largest double.
    EXPECT_EQ(FormatDouble(-DBL_MAX), "-1.7976931348623157e+308");
    EXPECT_EQ(ReadDouble(FormatDouble(DBL_MAX)), DBL_MAX);
    EXPECT_EQ(FormatInt(240), "240");
    EXPECT_EQ(FormatInt(INT_MIN), "-2147483648");
}

// Random strings over an alphabet of the characters that matter, and a few
// very long ones: the reader never fails in a way the sanitizers see, and its
// verdict and value are those of the reference reading.
TEST(FieldReader, AgreesWithTheReferenceOnRandomAndHostileText) {
    const Reference ref;
    const std::string alphabet[] = {"0",
                                    "1",
                                    "5",
                                    "9",
                                    ".",
                                    ",",
                                    "e",
                                    "E",
                                    "+",
                                    "-",
                                    " ",
                                    "\t",
                                    "x",
                                    "i",
                                    "n",
                                    "f",
                                    "a",
                                    "\xd0\x9f",
                                    std::string(1, '\0'),
                                    "\n",
                                    "999",
                                    "e999",
                                    "e-999",
                                    "0000"};
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<int> length(0, 12);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(alphabet) - 1);
    std::vector<std::string> texts;
    for (int n = 0; n < 200000; ++n) {
        std::string s;
        for (int k = length(rng); k > 0; --k) s += alphabet[pick(rng)];
        texts.push_back(std::move(s));
    }
    const auto repeat = [](std::string head, std::size_t n, char c, const char* tail) {
        head.append(n, c);
        return head.append(tail);
    };
    texts.push_back(repeat("", 100000, '9', ""));
    texts.push_back(repeat("0.", 100000, '0', "1"));
    texts.push_back(repeat(std::string(50000, ' '), 50000, '\t', "1"));
    texts.push_back(repeat("1", 400, '0', ""));  // 1e400 written out
    texts.push_back(repeat("", 100000, '0', ""));

    int readable = 0;
    for (const std::string& t : texts) {
        const auto d = ReadDouble(t);
        const auto dRef = ref.Double(t);
        ASSERT_EQ(d, dRef) << "double field \"" << t.substr(0, 60) << "\" (length " << t.size()
                           << "): reader and reference disagree";
        const auto i = ReadInt(t);
        ASSERT_EQ(i, ref.Int(t)) << "int field \"" << t.substr(0, 60) << "\" (length " << t.size()
                                 << "): reader and reference disagree";
        readable += d.has_value();
    }
    // The random texts must exercise both verdicts, or the test proves little.
    EXPECT_GT(readable, 1000);
    EXPECT_LT(readable, static_cast<int>(texts.size()) - 1000);
}

// Whatever a double is, its display form reads back to the value the C
// library reads from "%.15g", and is that text exactly.
TEST(FieldReader, DisplayFormReadsBack) {
    const Reference ref;
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    std::uniform_int_distribution<int> exponent(-320, 307);
    for (int n = 0; n < 100000; ++n) {
        const double v = std::ldexp(mantissa(rng), exponent(rng));
        const std::string text = FormatDouble(v);
        ASSERT_EQ(text, ref.Format(v)) << "value " << v;
        ASSERT_EQ(ReadDouble(text), ref.Double(text)) << "display form " << text;
    }
}

// Qt sets the C library's locale from the environment; under a Russian locale
// strtod expects a decimal comma. The fields read and write "1.4" regardless.
TEST(FieldReader, IgnoresTheUsersLocale) {
    if (!setlocale(LC_ALL, "ru_RU.UTF-8")) GTEST_SKIP() << "locale ru_RU.UTF-8 is not installed";
    char* end = nullptr;
    std::strtod("1.4", &end);
    const bool commaLocale = *end == '.';
    EXPECT_EQ(ReadDouble("1.4"), 1.4);
    EXPECT_EQ(ReadDouble("1,4"), 1.4);
    EXPECT_EQ(ReadDouble("-2.5e-3"), -2.5e-3);
    EXPECT_EQ(FormatDouble(0.8), "0.8");
    EXPECT_EQ(FormatDouble(1234567.5), "1234567.5");
    EXPECT_EQ(FormatInt(1234567), "1234567");
    setlocale(LC_ALL, "C");
    EXPECT_TRUE(commaLocale) << "ru_RU.UTF-8 did not make strtod stop at '.', so this test "
                                "did not exercise a foreign locale";
}

}  // namespace
}  // namespace aerostep
