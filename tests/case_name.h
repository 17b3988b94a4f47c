#pragma once

// Names of the cases of a parameterised test, made from what each case says
// it is, so that a test's name tells its case and is the same at every run
// (the default is the index, and ctest would show the parameter's bytes).
#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace aerostep::testing {

// `text` as a test name: letters and digits kept, a minus before a digit
// or a point as "minus", every other run of characters as one '_'; "empty"
// for no text.
inline std::string CaseName(std::string_view text) {
    std::string out;
    const auto separate = [&out] {
        if (!out.empty() && out.back() != '_') out += '_';
    };
    for (std::size_t k = 0; k < text.size(); ++k) {
        const char c = text[k];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if (letter || digit) {
            out += c;
        } else if (c == '-' && k + 1 < text.size() &&
                   ((text[k + 1] >= '0' && text[k + 1] <= '9') || text[k + 1] == '.')) {
            separate();
            out += "minus";
        } else {
            separate();
        }
    }
    while (!out.empty() && out.back() == '_') out.pop_back();
    if (!out.empty() && out.front() == '_') out.erase(0, 1);
    return out.empty() ? "empty" : out;
}

// The name generator of a table whose cases carry their description in `what`.
struct NameFromWhat {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return CaseName(info.param.what);
    }
};

}  // namespace aerostep::testing
