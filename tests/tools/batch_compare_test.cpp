// aerostep-batch --compare as a user meets it: each scheme's dump, run file,
// VTK and CSV file is the one of its solo run byte for byte, the JSON summary
// holds each scheme's solo summary and the table's differences, a failing
// scheme fails alone, and a bad list of schemes or a refused option is one
// line of error.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/io/python_tool.h"
#include "tests/tools/run_process.h"

namespace aerostep::test {
namespace {

namespace fs = std::filesystem;

// A small grid, so that runs take milliseconds.
const std::vector<std::string> kSmall = {"--set", "Nx=30", "--set", "Ny=12",  "--set",
                                         "Mx=6",  "--set", "My=3",  "--quiet"};

std::vector<std::string> Small(std::vector<std::string> a) {
    a.insert(a.begin(), kSmall.begin(), kSmall.end());
    return a;
}

std::string Read(const fs::path& path) {
    std::ostringstream s;
    s << std::ifstream(path, std::ios::binary).rdbuf();
    return s.str();
}

class BatchCompare : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "batch_compare_test-XXXXXX").string();
        ASSERT_TRUE(::mkdtemp(pattern.data()));
        m_dir = pattern;
    }
    void TearDown() override { fs::remove_all(m_dir); }
    ProcessResult Run(const std::vector<std::string>& args) {
        return RunProcess(BatchProgram(), args, m_dir.string(), 120);
    }
    fs::path m_dir;
};

// The dumps, run files, VTK and CSV files of a comparison to the end of the
// run, and to a step limit, are those of each scheme's solo run, whatever the
// thread count.
TEST_F(BatchCompare, EachSchemesFilesAreItsSoloRuns) {
    const struct {
        std::vector<std::string> extra;
        const char* list;
    } cases[] = {
        {{"--set", "Lt=0.3"}, "godunov,harten,lax-wendroff"},
        {{"--steps", "40", "--threads", "3"}, "lax-wendroff,godunov"},
        {{"--steps", "25", "--threads", "1", "--schlieren-k", "40"}, "harten,godunov"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = Small(c.extra);
        std::vector<std::string> compare = args;
        compare.insert(compare.end(), {"--compare", c.list, "--dump", "run.txt", "--save",
                                       "run.run", "--vtk", "run.vti", "--csv", "run.csv"});
        const ProcessResult r = Run(compare);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("pair (A - B)"), std::string::npos) << r.out;
        std::stringstream names(c.list);
        std::string name;
        while (std::getline(names, name, ',')) {
            std::vector<std::string> solo = args;
            solo.insert(solo.end(), {"--method", name, "--dump", "solo.txt", "--save", "solo.run",
                                     "--vtk", "solo.vti", "--csv", "solo.csv"});
            ASSERT_EQ(Run(solo).status, 0);
            for (const char* ext : {".txt", ".run", ".vti", ".csv"}) {
                const std::string file = Read(m_dir / ("run." + name + ext));
                EXPECT_FALSE(file.empty()) << name << ext;
                EXPECT_TRUE(file == Read(m_dir / ("solo" + std::string(ext))))
                    << name << ext << " with " << c.list << " differs from the solo run's";
            }
            EXPECT_NE(r.out.find("\n" + name + " "), std::string::npos) << r.out;
        }
    }
}

// ViscosityCoef = 17 blows Lax-Wendroff up and means nothing to Godunov: the
// run fails with Lax-Wendroff's message, Godunov's results and dump are whole.
TEST_F(BatchCompare, AFailingSchemeFailsAlone) {
    const ProcessResult r = Run(
        Small({"--set", "ViscosityCoef=17", "--set", "Lt=0.3", "--compare", "lax-wendroff,godunov",
               "--dump", "run", "--vtk", "run.vti", "--csv", "run.csv"}));
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_EQ(r.err.rfind("lax-wendroff: solver failure at Jt=", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("\nОшибка в "), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("godunov: "), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("lax-wendroff  failed"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("godunov       done"), std::string::npos) << r.out;
    for (const char* file : {"run.lax-wendroff", "run.lax-wendroff.vti", "run.lax-wendroff.csv"})
        EXPECT_FALSE(fs::exists(m_dir / file)) << file;
    EXPECT_TRUE(fs::exists(m_dir / "run.godunov.vti") && fs::exists(m_dir / "run.godunov.csv"));
    const ProcessResult solo = Run(Small(
        {"--set", "ViscosityCoef=17", "--set", "Lt=0.3", "--method", "godunov", "--dump", "solo"}));
    ASSERT_EQ(solo.status, 0) << solo.err;
    EXPECT_EQ(Read(m_dir / "run.godunov"), Read(m_dir / "solo"));
}

TEST_F(BatchCompare, BadListsAreOneLineErrors) {
    const struct {
        const char* list;
        const char* mention;
    } cases[] = {
        {"godunov", "two or three"},
        {"", "unknown scheme ''"},
        {"godunov,godunov", "named twice"},
        {"godunov,euler", "unknown scheme 'euler'"},
        {"godunov,harten,", "unknown scheme ''"},
    };
    for (const auto& c : cases) {
        const ProcessResult r = Run(Small({"--compare", c.list}));
        EXPECT_EQ(r.status, 2) << c.list;
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_EQ(r.err.rfind("aerostep-batch: --compare ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.mention), std::string::npos) << r.err;
    }
    // Options that do not go with a comparison, and a scheme's file that
    // cannot be written: one line, nothing run, nothing written.
    fs::create_directory(m_dir / "run.harten.csv");
    const struct {
        std::vector<std::string> args;
        const char* line;
    } refused[] = {
        {{"--probe", "1,0.5"}, "--probe and --profile do not go with --compare"},
        {{"--restore", "a.run"}, "--restore does not go with --compare: "},
        {{"--vtk-every", "series"}, "--vtk-every does not go with --compare: "},
        {{"--csv", "run.csv", "--json", "s.json"}, "--csv 'run.harten.csv': "},
    };
    for (const auto& c : refused) {
        std::vector<std::string> args = Small({"--compare", "godunov,harten"});
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProcessResult r = Run(args);
        EXPECT_EQ(r.status, 2) << c.line;
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_EQ(r.err.rfind(std::string("aerostep-batch: ") + c.line, 0), 0u) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    }
    EXPECT_FALSE(fs::exists(m_dir / "series"));
    EXPECT_FALSE(fs::exists(m_dir / "s.json"));
    EXPECT_FALSE(fs::exists(m_dir / "run.godunov.csv"));
    const ProcessResult missing = Run(Small({"--compare"}));
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("--compare needs"), std::string::npos) << missing.err;
}

// The pair lines of the table: "A - B" -> the words after the name.
std::vector<std::string> TableLine(const std::string& out, const std::string& pair) {
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(pair + " ", 0) == 0) {
            std::istringstream words(line.substr(pair.size()));
            std::vector<std::string> w;
            for (std::string word; words >> word;) w.push_back(word);
            return w;
        }
    return {};
}

bool SameNumber(const std::string& a, const std::string& b) {
    return std::bit_cast<std::uint64_t>(std::strtod(a.c_str(), nullptr)) ==
           std::bit_cast<std::uint64_t>(std::strtod(b.c_str(), nullptr));
}

// The summary follows its schema; each scheme's member is what its solo run's
// --json says (but the wall and computing seconds), the failed one's included; each pair's
// member is its line of the table; the top says how the tool ended.
TEST_F(BatchCompare, TheJsonHoldsEachSchemesSoloSummaryAndTheTablesPairs) {
    if (const std::string missing = testing::PythonMissing("jsonschema"); !missing.empty())
        GTEST_SKIP() << missing;
    const struct {
        std::vector<std::string> extra;
        const char* list;
        int status;
    } cases[] = {
        {{"--set", "Lt=0.3"}, "godunov,harten,lax-wendroff", 0},
        {{"--steps", "15"}, "harten,godunov", 0},
        {{"--set", "ViscosityCoef=17", "--set", "Lt=0.3"}, "lax-wendroff,godunov", 3},
    };
    // Prints "same M" per scheme equal to its solo summary, then one line per
    // pair: a, b, Jt_a, Jt_b and the four differences as hexadecimal floats.
    const std::string check =
        "import json, sys, jsonschema\n"
        "schema = json.load(open(sys.argv[1]))\n"
        "doc = json.load(open(sys.argv[2]))\n"
        "jsonschema.Draft202012Validator(schema).validate(doc)\n"
        "print(doc['status'], (doc['failure'] or '').encode().hex() or '-')\n"
        "for s in doc['comparison']['schemes']:\n"
        "    solo = json.load(open(sys.argv[3] + s['method'] + '.json'))\n"
        "    jsonschema.Draft202012Validator(schema).validate(solo)\n"
        "    assert 0 <= s['computing_seconds'] <= s['seconds']\n"
        "    assert 'computing_seconds' not in solo\n"
        "    del s['seconds'], s['computing_seconds'], solo['seconds']\n"
        "    print('same' if s == solo else 'differs', s['method'])\n"
        "for p in doc['comparison']['pairs']:\n"
        "    print(p['a'], p['b'], p['Jt_a'], p['Jt_b'], *[float(p[k]).hex() for k in\n"
        "          ('density_L1', 'density_max', 'pressure_L1', 'pressure_max')])\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        std::vector<std::string> args = Small(c.extra);
        args.insert(args.end(), {"--compare", c.list, "--json", "c.json"});
        const ProcessResult r = Run(args);
        ASSERT_EQ(r.status, c.status) << r.err;
        std::vector<std::string> names;
        std::stringstream list(c.list);
        for (std::string name; std::getline(list, name, ',');) {
            names.push_back(name);
            std::vector<std::string> solo = Small(c.extra);
            solo.insert(solo.end(), {"--method", name, "--json", "solo-" + name + ".json"});
            Run(solo);
        }
        const testing::PythonResult v =
            testing::RunPython({"-c", check, AEROSTEP_SOURCE_DIR "/io/summary.schema.json",
                                (m_dir / "c.json").string(), (m_dir / "solo-").string()});
        ASSERT_EQ(v.status, 0) << v.out;
        std::istringstream in(v.out);
        std::string status, failure;
        in >> status >> failure;
        EXPECT_EQ(status, std::to_string(c.status));
        // The first failure as stderr gives it, "scheme: message".
        std::string message;
        for (std::size_t k = 0; failure != "-" && k + 1 < failure.size(); k += 2)
            message += static_cast<char>(std::stoi(failure.substr(k, 2), nullptr, 16));
        EXPECT_EQ(message.empty() ? "" : message + "\n", r.err);
        for (const std::string& name : names) {
            std::string same, method;
            in >> same >> method;
            EXPECT_EQ(same + " " + method, "same " + name) << v.out;
        }
        int pairs = 0;
        for (std::string a, b, jtA, jtB; in >> a >> b >> jtA >> jtB; ++pairs) {
            std::vector<std::string> values(4);
            for (std::string& x : values) in >> x;
            const std::vector<std::string> w = TableLine(r.out, a + " - " + b);
            ASSERT_EQ(w.size(), 6u) << a << " - " << b << " in\n" << r.out;
            EXPECT_EQ(jtA + ", " + jtB, w[0] + " " + w[1]);
            for (int k = 0; k < 4; ++k)
                EXPECT_TRUE(SameNumber(values[k], w[2 + k])) << a << " - " << b << " " << k;
        }
        EXPECT_EQ(pairs, static_cast<int>(names.size() * (names.size() - 1) / 2));
    }
}

// Each scheme's arrivals at the output instants of a solo run: the index of
// the next instant after a step that took one (Lt * k / Nout <= Time) -> that
// step, read from the Time of every step in its probe file.
std::map<int, int> Arrivals(const fs::path& probeCsv, double Lt, int Nout) {
    std::map<int, int> arrivals;
    std::ifstream in(probeCsv);
    std::string line;
    std::getline(in, line);  // the header
    int k = 1;
    while (std::getline(in, line)) {
        const int Jt = std::stoi(line);
        const double time = std::strtod(line.c_str() + line.find(',') + 1, nullptr);
        if ((Lt * k) / Nout > time) continue;
        while ((Lt * k) / Nout <= time) ++k;
        arrivals[k] = Jt;
    }
    return arrivals;
}

// A step limit that ends a scheme on the step that takes an output instant
// counts that instant, as a solo run does; a pair that never met at an output
// instant past the initial state is "none" in the table and null in --json.
TEST_F(BatchCompare, TheLastStepsInstantCountsAndAPairThatNeverMetIsNone) {
    if (const std::string missing = testing::PythonMissing("jsonschema"); !missing.empty())
        GTEST_SKIP() << missing;
    std::map<int, int> arrivals[2];
    const char* names[2] = {"godunov", "harten"};
    for (int s = 0; s < 2; ++s) {
        const ProcessResult r =
            Run(Small({"--method", names[s], "--steps", "120", "--probe", "0.1,0.9"}));
        ASSERT_EQ(r.status, 0) << r.err;
        arrivals[s] = Arrivals(m_dir / "probe-0.1-0.9.csv", 4.0, 80);
    }
    // The first instant (both schemes take it on the same step on this grid)
    // and a later one, each reached on the last step of the scheme that
    // reaches it later; and one step short of the first.
    struct Case {
        int steps;
        int Jt[2];  // 0: none
    };
    std::vector<Case> cases;
    for (int k : {2, 5}) {
        ASSERT_TRUE(arrivals[0].count(k) && arrivals[1].count(k)) << k;
        const int a = arrivals[0][k], b = arrivals[1][k];
        if (k == 2) cases.push_back({std::max(a, b) - 1, {0, 0}});
        cases.push_back({std::max(a, b), {a, b}});
    }
    const std::string check =
        "import json, sys, jsonschema\n"
        "doc = json.load(open(sys.argv[2]))\n"
        "jsonschema.Draft202012Validator(json.load(open(sys.argv[1]))).validate(doc)\n"
        "p = doc['comparison']['pairs'][0]\n"
        "print(*[p[k] for k in ('Jt_a', 'Jt_b', 'Time_a', 'density_L1', 'pressure_max')])\n";
    for (const Case& c : cases) {
        SCOPED_TRACE("--steps " + std::to_string(c.steps));
        const ProcessResult r = Run(Small({"--compare", "godunov,harten", "--steps",
                                           std::to_string(c.steps), "--json", "c.json"}));
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<std::string> w = TableLine(r.out, "godunov - harten");
        const testing::PythonResult v =
            testing::RunPython({"-c", check, AEROSTEP_SOURCE_DIR "/io/summary.schema.json",
                                (m_dir / "c.json").string()});
        ASSERT_EQ(v.status, 0) << v.out;
        if (c.Jt[0] == 0) {
            EXPECT_EQ(w, std::vector<std::string>{"none"}) << r.out;
            EXPECT_EQ(v.out, "None None None None None\n");
        } else {
            ASSERT_EQ(w.size(), 6u) << r.out;
            EXPECT_EQ(w[0] + " " + w[1], std::to_string(c.Jt[0]) + ", " + std::to_string(c.Jt[1]));
            EXPECT_EQ(v.out.rfind(std::to_string(c.Jt[0]) + " " + std::to_string(c.Jt[1]) + " ", 0),
                      0u)
                << v.out;
        }
    }
}

#ifdef AEROSTEP_BATCH_PICTURES
// One side-by-side picture per view (a profile: one plot for all), one
// difference map per pair and quantity.
TEST_F(BatchCompare, PicturesPerViewAndDifferenceMapsPerPair) {
    const ProcessResult r =
        Run(Small({"--steps", "10", "--compare", "godunov,harten,lax-wendroff", "--png", "p",
                   "--views", "isolines:R,surface:P,profile:R@y=0.5", "--size", "200x100"}));
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* name :
         {"compare-R-isolines.png", "compare-P-surface.png", "diff-R-godunov-harten.png",
          "diff-P-godunov-harten.png", "diff-R-godunov-lax-wendroff.png",
          "diff-P-harten-lax-wendroff.png", "compare-R-profile-y0.5.png"})
        EXPECT_GT(fs::file_size(m_dir / "p" / name), 100u) << name;
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir / "p"), fs::directory_iterator()), 9);
}
#endif

TEST_F(BatchCompare, HelpAndTheDocsShowTheOption) {
    const ProcessResult r = Run({"--help"});
    EXPECT_NE(r.out.find("--compare LIST"), std::string::npos);
    const std::string doc = Read(AEROSTEP_BATCH_DOC);
    EXPECT_NE(doc.find("## Comparing schemes: `--compare`"), std::string::npos);
}

}  // namespace
}  // namespace aerostep::test
