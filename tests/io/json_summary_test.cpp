// The JSON summary of a comparison against its schema (through Debian's
// python3-jsonschema): each scheme's member is its solo summary, a pair that
// never met and a difference that is not a finite number are null, and the
// schema still holds a solo summary to every one of its members.
#include "io/json_summary.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

#include "tests/io/python_tool.h"

namespace aerostep::io {
namespace {

namespace fs = std::filesystem;

RunSummary Scheme(int method, int Jt, int status, const std::string& failure) {
    RunSummary s;
    s.params = {0.8, 4, 80, 3, 1, 30, 12, 6, 3, 3, 1, 1.4, 1.4, method, 1};
    s.Jt = Jt;
    s.Time = 0.25 * Jt;
    s.dt = 0.01;
    s.seconds = 0.5;
    s.density = {true, 0.5, 4.5};
    s.pressure = {status == 0, 0.25, 11};
    s.fluidCells = 342;
    s.status = status;
    s.failure = failure;
    return s;
}

TEST(JsonSummary, AComparisonFollowsTheSchemaWithEachSchemesSoloSummary) {
    if (const std::string missing = testing::PythonMissing("jsonschema"); !missing.empty())
        GTEST_SKIP() << missing;
    std::string pattern = (fs::temp_directory_path() / "json_summary_test-XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(pattern.data()));
    const fs::path dir = pattern;

    ComparisonSummary c;
    c.status = 3;
    c.failure = "harten: \"x\"\n";
    c.schemes = {Scheme(Godunov, 12, 0, ""), Scheme(Harten, 7, 3, "\"x\"\n")};
    c.params = c.schemes[0].params;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Met at an output instant, density's largest difference not finite; and
    // a pair that never met, whose values are left out.
    PairSummary met{Godunov, Harten, true, {4, 5}, {0.5, 0.75}, 0.125, nan, 0.25, 2};
    PairSummary never{Godunov, LaxWendroff, false, {4, 5}, {0.5, 0.75}, 1, 1, 1, 1};
    c.pairs = {met, never};
    for (int k = 0; k < 2; ++k)
        ASSERT_EQ(
            WriteJsonSummary((dir / ("solo" + std::to_string(k) + ".json")).string(), c.schemes[k]),
            "");
    // Each scheme of a comparison also says how long it computed.
    c.schemes[0].computingSeconds = 0.5;
    c.schemes[1].computingSeconds = 0.25;
    ASSERT_EQ(WriteJsonComparison((dir / "c.json").string(), c), "");

    const std::string check =
        "import json, sys, jsonschema\n"
        "d = sys.argv[2]\n"
        "v = jsonschema.Draft202012Validator(json.load(open(sys.argv[1])))\n"
        "doc = json.load(open(d + '/c.json'))\n"
        "v.validate(doc)\n"
        "for k, s in enumerate(doc['comparison']['schemes']):\n"
        "    assert s.pop('computing_seconds') == [0.5, 0.25][k], k\n"
        "    assert s == json.load(open(d + '/solo%d.json' % k)), k\n"
        "    v.validate(s)\n"
        "met, never = doc['comparison']['pairs']\n"
        "assert met == {'a': 'godunov', 'b': 'harten', 'Jt_a': 4, 'Jt_b': 5, 'Time_a': 0.5,\n"
        "               'Time_b': 0.75, 'density_L1': 0.125, 'density_max': None,\n"
        "               'pressure_L1': 0.25, 'pressure_max': 2}, met\n"
        "assert never['b'] == 'lax-wendroff' and all(never[k] is None for k in never\n"
        "                                            if k not in ('a', 'b')), never\n"
        "assert doc['status'] == 3 and doc['failure'] == 'harten: \"x\"\\n'\n"
        "assert doc['parameters']['Nx'] == 30 and 'method' not in doc\n"
        "solo = json.load(open(d + '/solo0.json'))\n"
        "v.validate(solo)\n"
        "doc = json.load(open(d + '/c.json'))\n"
        "del doc['comparison']['schemes'][0]['computing_seconds']\n"
        "assert not v.is_valid(doc), 'a scheme without its computing seconds passes'\n"
        "del solo['Jt']\n"
        "assert not v.is_valid(solo), 'a solo summary without Jt passes'\n"
        "print('ok')\n";
    const testing::PythonResult r = testing::RunPython(
        {"-c", check, AEROSTEP_SOURCE_DIR "/io/summary.schema.json", dir.string()});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "ok\n");
    fs::remove_all(dir);
}

}  // namespace
}  // namespace aerostep::io
