// aerostep-batch's probes and profiles: the CSV files against the --dump of
// the same run, the names of the files, and the arguments refused before any
// computation.
#include "tools/batch/batch_probes.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "solver/cell_quantities.h"
#include "solver/probes.h"
#include "tests/case_name.h"
#include "tests/tools/run_process.h"

namespace aerostep::test {
namespace {

namespace fs = std::filesystem;

// 20 x 10 cells of 0.15 x 0.1 over 3 x 1; the step covers x > 0.6, y < 0.2
// (cells x > 5, y <= 3).
const std::vector<std::string> kSmall = {"--set", "Nx=20", "--set", "Ny=10",
                                         "--set", "Mx=4",  "--set", "My=2"};

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<std::string> Split(const std::string& line, char sep) {
    std::vector<std::string> out;
    std::string item;
    std::istringstream s(line);
    while (std::getline(s, item, sep)) out.push_back(item);
    return out;
}

std::vector<std::string> Lines(const fs::path& path) {
    std::vector<std::string> out;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

double Number(const std::string& text) {
    return std::strtod(text.c_str(), nullptr);
}

std::uint64_t Bits(double v) {
    return std::bit_cast<std::uint64_t>(v);
}

// The dump: its step count and time, and the conserved values of every cell.
struct Dump {
    int Jt = 0;
    double Time = 0.0;
    std::map<std::pair<int, int>, CellState> cells;
};

Dump ReadDump(const fs::path& path) {
    Dump d;
    const std::vector<std::string> lines = Lines(path);
    const std::vector<std::string> head = Split(lines.at(1), ' ');
    d.Jt = std::stoi(head.at(1));
    d.Time = Number(head.at(2));
    for (std::size_t k = 2; k < lines.size(); ++k) {
        const std::vector<std::string> f = Split(lines[k], ' ');
        d.cells[{std::stoi(f.at(0)), std::stoi(f.at(1))}] = {Number(f.at(2)), Number(f.at(3)),
                                                             Number(f.at(4)), Number(f.at(5))};
    }
    return d;
}

// The nine values of a cell of the dump, as the program computes them.
std::array<double, 9> Quantities(const Dump& d, int x, int y) {
    const CellState& c = d.cells.at({x, y});
    return QuantityValues(CellQuantities(1.4, c.rho, c.rhoU, c.rhoV, c.energy));
}

class BatchProbes : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "batch_probes_test-XXXXXX").string();
        ASSERT_TRUE(::mkdtemp(pattern.data()));
        m_dir = pattern;
    }
    void TearDown() override { fs::remove_all(m_dir); }
    ProcessResult Run(const std::vector<std::string>& args) {
        return RunProcess(BatchProgram(), kSmall + args, m_dir.string(), 60);
    }
    fs::path m_dir;
};

// Each probe's file has a row per step; its last row is the probe's cell in
// the dump of the same run, to the bit.
TEST_F(BatchProbes, ProbeFilesHoldEveryStepAndEndWithTheDumpedCell) {
    const ProcessResult r =
        Run({"--steps", "30", "--dump", "d.txt", "--probe", "0.5,0.45", "--probe", "0.6,0.15",
             "--probe", "2.0,0.2", "--probe-out", "out/probes", "--quiet"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Dump dump = ReadDump(m_dir / "d.txt");
    ASSERT_EQ(dump.Jt, 30);
    struct Probe {
        const char* file;
        int x, y;  // its cell
    };
    // (0.5, 0.45) in cell (2 + 3, 2 + 4); (0.6, 0.15) on the step's face, in
    // the cell in front; (2, 0.2) on the step's top, in the cell above.
    for (const Probe p : {Probe{"probe-0.5-0.45.csv", 5, 6}, Probe{"probe-0.6-0.15.csv", 5, 3},
                          Probe{"probe-2-0.2.csv", 15, 4}}) {
        const std::vector<std::string> rows = Lines(m_dir / "out/probes" / p.file);
        ASSERT_EQ(rows.size(), 31u) << p.file;
        EXPECT_EQ(rows[0], "Jt,Time,R,P,E,M,H,S,U,Ux,Uy");
        for (int k = 1; k <= 30; ++k) EXPECT_EQ(Split(rows[k], ',').at(0), std::to_string(k));
        const std::vector<std::string> last = Split(rows.back(), ',');
        ASSERT_EQ(last.size(), 11u);
        EXPECT_EQ(Bits(Number(last[1])), Bits(dump.Time)) << p.file;
        const std::array<double, 9> q = Quantities(dump, p.x, p.y);
        for (int k = 0; k < 9; ++k)
            EXPECT_EQ(Bits(Number(last[2 + k])), Bits(q[k])) << p.file << " column " << k;
    }
}

// A run longer than a probe's ring: the file holds its last 100 000 steps,
// and the tool says so.
TEST_F(BatchProbes, ALongerRunKeepsTheLastStepsAndSaysSo) {
    const ProcessResult r =
        RunProcess(BatchProgram(),
                   {"--set", "Nx=4", "--set", "Ny=2", "--set", "Mx=1", "--set", "My=1", "--set",
                    "Lt=1e9", "--steps", "100005", "--threads", "1", "--probe", "0.1,0.9"},
                   m_dir.string(), 120);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("--probe: the files hold the last 100000 of 100005 steps"),
              std::string::npos)
        << r.err;
    const std::vector<std::string> rows = Lines(m_dir / "probe-0.1-0.9.csv");
    ASSERT_EQ(rows.size(), 100001u);
    EXPECT_EQ(Split(rows[1], ',').at(0), "6");
    EXPECT_EQ(Split(rows.back(), ',').at(0), "100005");
}

#ifdef AEROSTEP_BATCH_PICTURES
// A profile's file has a row per fluid node of its line, the coordinate of
// the node first, then the node's cell from the dump.
TEST_F(BatchProbes, ProfileFilesHoldTheLineOfTheDumpedState) {
    const ProcessResult r =
        Run({"--steps", "20", "--dump", "d.txt", "--profile", "y=0.45", "--profile", "x=2", "--png",
             "p", "--views", "profile:P@y=0.45,profile:U@x=2.0", "--quiet"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_regular_file(m_dir / "p/P-profile-y0.45-Jt000020.png"));
    EXPECT_TRUE(fs::is_regular_file(m_dir / "p/U-profile-x2-Jt000020.png"));
    const Dump dump = ReadDump(m_dir / "d.txt");
    struct Line {
        const char* file;
        const char* head;
        bool row;
        int index, first, last;  // the array row (column), its first and last node
        double step;             // cell size along it
    };
    for (const Line l : {Line{"profile-y0.45.csv", "x", true, 6, 2, 21, 0.15},
                         Line{"profile-x2.csv", "y", false, 15, 4, 11, 0.1}}) {
        const std::vector<std::string> rows = Lines(m_dir / l.file);
        ASSERT_EQ(static_cast<int>(rows.size()), l.last - l.first + 2) << l.file;
        EXPECT_EQ(rows[0], std::string(l.head) + ",R,P,E,M,H,S,U,Ux,Uy");
        for (int node = l.first; node <= l.last; ++node) {
            const std::vector<std::string> f = Split(rows[node - l.first + 1], ',');
            ASSERT_EQ(f.size(), 10u);
            EXPECT_NEAR(Number(f[0]), (node - 1.5) * l.step, 1e-12) << l.file;
            const std::array<double, 9> q =
                l.row ? Quantities(dump, node, l.index) : Quantities(dump, l.index, node);
            for (int k = 0; k < 9; ++k)
                EXPECT_EQ(Bits(Number(f[1 + k])), Bits(q[k]))
                    << l.file << " node " << node << " column " << k;
        }
    }
}
#endif

struct BadCase {
    std::vector<std::string> args;
    const char* mention;
};

class BadInstruments : public BatchProbes, public ::testing::WithParamInterface<BadCase> {};

// Refused at once: status 2, one line naming the argument, no summary (no
// computation) and no file.
TEST_P(BadInstruments, EndTheToolBeforeAnyComputation) {
    const BadCase& c = GetParam();
    const ProcessResult r = Run(std::vector<std::string>{"--dump", "d.txt"} + c.args);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_EQ(r.err.rfind("aerostep-batch: ", 0), 0u) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    EXPECT_NE(r.err.find(c.mention), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_empty(m_dir)) << "a file was left";
}

const BadCase kBad[] = {
    {{"--probe", "1,0.1"}, "inside the step"},
    {{"--probe", "3,0.15"}, "inside the step"},
    {{"--probe", "3.5,0.5"}, "outside the channel"},
    {{"--probe", "1,-0.01"}, "outside the channel"},
    {{"--probe", "nan,0.5"}, "expected X,Y"},
    {{"--probe", "1;0.5"}, "expected X,Y"},
    {{"--probe", "1,0.5,2"}, "expected X,Y"},
    {{"--probe", "1,0.5", "--probe", "1.0,0.50"}, "the same point"},
    {{"--probe", "0,0.5", "--probe", "-0,0.5"}, "the same point"},
    {{"--profile", "y=1.5"}, "misses the grid"},
    {{"--profile", "x=-0.1"}, "misses the grid"},
    {{"--profile", "z=1"}, "expected x=X or y=Y"},
    {{"--profile", "y="}, "expected x=X or y=Y"},
    {{"--set", "Mx=0", "--profile", "y=0.1"}, "inside the step"},
    {{"--probe-out", "o"}, "needs --probe or --profile"},
    {{"--probe"}, "--probe needs a value"},
#ifdef AEROSTEP_BATCH_PICTURES
    {{"--profile", "x=0", "--profile", "x=-0"}, "the same line"},
    {{"--png", "p", "--views", "profile:R@y=2"}, "misses the grid"},
    {{"--png", "p", "--views", "profile:Q@y=0.5"}, "profile:QUANTITY@x=X"},
    {{"--png", "p", "--views", "profile:R"}, "profile:QUANTITY@x=X"},
#else
    {{"--profile", "y=0.5"}, "Qt parts"},
#endif
};
// Named by the arguments.
INSTANTIATE_TEST_SUITE_P(Table, BadInstruments, ::testing::ValuesIn(kBad),
                         [](const ::testing::TestParamInfo<BadCase>& info) {
                             std::string args;
                             for (const std::string& a : info.param.args) args += a + " ";
                             return testing::CaseName(args);
                         });

TEST(BatchProbeNames, CoordinatesAreTheShortestDecimalThatReadsBack) {
    using batch::ProbeFileName;
    using batch::ProfileFileName;
    EXPECT_EQ(ProbeFileName({0.5, 0.1, ""}), "probe-0.5-0.1.csv");
    EXPECT_EQ(ProbeFileName({1.0, 1e-5, ""}), "probe-1-1e-05.csv");
    EXPECT_EQ(ProbeFileName({0.1 + 0.2, 0.25, ""}), "probe-0.30000000000000004-0.25.csv");
    EXPECT_EQ(ProfileFileName({LineAxis::Row, 0.5, ""}), "profile-y0.5.csv");
    EXPECT_EQ(ProfileFileName({LineAxis::Column, 2.0, ""}), "profile-x2.csv");
    // -0 names the same place as 0.
    EXPECT_EQ(ProbeFileName({-0.0, 0.5, ""}), "probe-0-0.5.csv");
    EXPECT_EQ(ProfileFileName({LineAxis::Column, -0.0, ""}), "profile-x0.csv");
}

}  // namespace
}  // namespace aerostep::test
