/*
 * Holds FormatG to the text of C's %g, first on a table of chosen values and then against snprintf
 * on pseudo-random ones. The second test ends by switching the numeric locale of the whole
 * process, so its random comparison has to come before that.
 */
#include "display/format_g.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <limits>
#include <random>

namespace aerostep {
namespace {

// Expected texts are those of C's printf("%g") in the C locale.
TEST(FormatG, MatchesPrintfG) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double v;
        const char* text;
    };
    // %g keeps six significant digits and turns to exponent form below 1e-4 or once the rounded
    // value reaches 1e6: 999999.4 rounds to 999999, but 999999.5 rounds up to 1e+06.
    const Case cases[] = {{0.0, "0"},
                          {-0.0, "-0"},
                          {1.0, "1"},
                          {1.4, "1.4"},
                          {-2.5, "-2.5"},
                          {7.0, "7"},
                          {1.0 / (0.4 * 1.4), "1.78571"},
                          {0.0001, "0.0001"},
                          {0.00001, "1e-05"},
                          {123456.0, "123456"},
                          {999999.4, "999999"},
                          {999999.5, "1e+06"},
                          {1234567.0, "1.23457e+06"},
                          {1e300, "1e+300"},
                          {-1.7976931348623157e308, "-1.79769e+308"},
                          {4.9e-324, "4.94066e-324"},
                          {0.000123456789, "0.000123457"},
                          {inf, "inf"},
                          {-inf, "-inf"},
                          {std::numeric_limits<double>::quiet_NaN(), "nan"}};
    for (const Case& c : cases) EXPECT_EQ(FormatG(c.v), c.text) << "value " << c.v;
}

// Same text as snprintf in the C locale for many values, and still a '.'
// when the process runs under a locale with a decimal comma.
TEST(FormatG, LocaleIndependent) {
    std::mt19937_64 gen(12345);
    std::uniform_real_distribution<double> mant(-10.0, 10.0);
    // Powers from -12 to 12 reach past both ends of the fixed notation range.
    std::uniform_int_distribution<int> expo(-12, 12);
    char ref[64];
    for (int n = 0; n < 2000; ++n) {
        const double v = mant(gen) * std::pow(10.0, expo(gen));
        std::snprintf(ref, sizeof ref, "%g", v);
        ASSERT_EQ(FormatG(v), ref) << "value " << v;
    }
    // A failed setlocale returns null and leaves the locale unchanged, so skipping needs no
    // restore.
    if (!std::setlocale(LC_NUMERIC, "ru_RU.UTF-8")) GTEST_SKIP() << "no ru_RU locale installed";
    // The control: without a comma here, the FormatG check would prove nothing.
    std::snprintf(ref, sizeof ref, "%g", 1.5);
    const std::string underRu = FormatG(1.5);
    // Restored before the checks, since later tests share the locale.
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_STREQ(ref, "1,5") << "the locale should have a decimal comma";
    EXPECT_EQ(underRu, "1.5");
}

}  // namespace
}  // namespace aerostep
