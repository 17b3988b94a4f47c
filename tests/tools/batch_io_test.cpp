// aerostep-batch's files as a user meets them: a run saved and restored goes
// on with the same bits, the JSON summary follows its schema and says what
// the text summary says, a VTK series opens as one, the CSV holds the dump's
// values.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <bit>
#include <cmath>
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

// A missing file reads as "", so two missing files would compare equal; tests that compare two
// outputs therefore rely on the exit status or check that one is not empty.
std::string Read(const fs::path& path) {
    std::ostringstream s;
    s << std::ifstream(path, std::ios::binary).rdbuf();
    return s.str();
}

// The value of a line "key value" of the text summary.
std::string SummaryValue(const std::string& summary, const std::string& key) {
    // The space added to the key stops "Jt" from matching a longer key that begins with it, and a
    // key may itself hold spaces, as "non-finite cells" does. The padding is skipped: a line with
    // Jt, several blanks and 200 gives "200". An absent key gives "".
    std::istringstream in(summary);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key + " ", 0) == 0)
            return line.substr(line.find_first_not_of(' ', key.size()));
    return {};
}

// Two spellings of a number (a hexadecimal float from Python, 17 digits
// from the summary) give the same double.
bool SameNumber(const std::string& a, const std::string& b) {
    // strtod reads both forms, and 17 significant digits are enough to restore a double exactly.
    // Comparing bits is stricter than ==: it tells 0 from -0, and it accepts a NaN that has the
    // same bits.
    return std::bit_cast<std::uint64_t>(std::strtod(a.c_str(), nullptr)) ==
           std::bit_cast<std::uint64_t>(std::strtod(b.c_str(), nullptr));
}

// Every test gets a fresh directory, which is also the working directory of its runs, so a
// relative name in the arguments and m_dir / name are the same file.
class BatchIo : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "batch_io_test-XXXXXX").string();
        ASSERT_TRUE(::mkdtemp(pattern.data()));
        m_dir = pattern;
    }
    void TearDown() override { fs::remove_all(m_dir); }
    ProcessResult Run(const std::vector<std::string>& args) {
        // --quiet is put before every command line. The JSON test compares the whole of stderr
        // with the failure message, so nothing else may be printed there.
        std::vector<std::string> all = {"--quiet"};
        all.insert(all.end(), args.begin(), args.end());
        return RunProcess(BatchProgram(), all, m_dir.string(), 120);
    }
    std::string Temporaries() const {
        std::string found;
        // Recursive, because the series test writes into subdirectories.
        for (const auto& e : fs::recursive_directory_iterator(m_dir))
            if (e.path().filename().string().find(".tmp-") != std::string::npos)
                found += e.path().string() + " ";
        return found;
    }

    fs::path m_dir;
};

// One run of 200 steps is compared with 100 steps, a save, a restore and 100 more. The saving run
// uses one thread and the continuing run three, so a result that depended on the thread count
// would also show up as a difference.
TEST_F(BatchIo, SaveThenRestoreContinuesBitForBitForEachScheme) {
    for (const char* method : {"godunov", "lax-wendroff", "harten"}) {
        SCOPED_TRACE(method);
        ProcessResult r = Run({"--method", method, "--steps", "200", "--dump", "straight.txt"});
        ASSERT_EQ(r.status, 0) << r.err;
        r = Run({"--method", method, "--steps", "100", "--save", "half.run", "--threads", "1"});
        ASSERT_EQ(r.status, 0) << r.err;
        // The scheme comes from the file; --steps counts from the restored Jt.
        r = Run({"--restore", "half.run", "--steps", "100", "--dump", "continued.txt", "--threads",
                 "3"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(SummaryValue(r.out, "Jt"), "200");
        const std::string straight = Read(m_dir / "straight.txt");
        // Without this, two empty or unreadable dumps would pass the comparison below.
        EXPECT_FALSE(straight.empty());
        // Compared inside EXPECT_TRUE so that a failure does not print two whole dumps.
        EXPECT_TRUE(straight == Read(m_dir / "continued.txt")) << "the dumps differ";
    }
    EXPECT_EQ(Temporaries(), "");
}

TEST_F(BatchIo, ARestoredRunTakesLiveParametersAndTheGivenMethodButRefusesResetOnes) {
    ASSERT_EQ(Run({"--method", "godunov", "--steps", "20", "--save", "a.run"}).status, 0);
    // Live parameters act on the steps after the restore as on a run edited
    // at that step; --method switches the scheme.
    ProcessResult r = Run({"--restore", "a.run", "--set", "CFL=0.5", "--method", "harten",
                           "--steps", "5", "--json", "s.json"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(SummaryValue(r.out, "method"), "Метод Хартена");
    EXPECT_EQ(SummaryValue(r.out, "Jt"), "25");
    const std::string json = Read(m_dir / "s.json");
    EXPECT_NE(json.find("\"CFL\": 0.5,"), std::string::npos) << json;
    EXPECT_NE(json.find("\"method\": \"harten\""), std::string::npos) << json;

    const std::string run = Read(m_dir / "a.run");
    for (const char* set : {"Nx=100", "Lx=2", "Uo=2", "G=1.3", "My=3", "Ro=1", "Po=2"}) {
        r = Run({"--restore", "a.run", "--set", set, "--steps", "1", "--save", "a.run"});
        EXPECT_EQ(r.status, 2) << set;
        EXPECT_EQ(r.err.rfind("aerostep-batch: --set " +
                                  std::string(set).substr(0, std::string(set).find('=')) +
                                  ": acts only through a reset",
                              0),
                  0u)
            << r.err;
    }
    // A damaged file is named, and nothing is computed or written.
    std::ofstream(m_dir / "bad.run", std::ios::binary) << run.substr(0, run.size() / 2);
    r = Run({"--restore", "bad.run", "--save", "a.run", "--json", "t.json"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind("aerostep-batch: --restore 'bad.run': truncated: ", 0), 0u) << r.err;
    EXPECT_TRUE(Read(m_dir / "a.run") == run);
    EXPECT_FALSE(fs::exists(m_dir / "t.json"));
    // A pipe with no writer is refused at once, not waited on.
    ASSERT_EQ(::mkfifo((m_dir / "fifo").c_str(), 0600), 0);
    r = Run({"--restore", "fifo", "--steps", "1"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err,
              "aerostep-batch: --restore 'fifo': not a regular file (a pipe, a device or a "
              "socket)\n");
}

TEST_F(BatchIo, TheJsonSummaryFollowsItsSchemaAndSaysWhatTheTextSays) {
    if (const std::string missing = testing::PythonMissing("jsonschema"); !missing.empty())
        GTEST_SKIP() << missing;
    // A run that ends well, one whose solver fails (status 3), and one whose
    // output cannot be written (status 1: a full device).
    const struct {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"--set", "Nx=20", "--set", "Ny=10", "--set", "Mx=4", "--set", "My=2", "--steps", "3",
          "--csv", "/dev/full"},
         1},
        {{"--set", "Lt=0.05", "--set", "Nx=60", "--set", "Ny=20", "--set", "Mx=12", "--set",
          "My=4"},
         0},
        {{"--set", "Uo=-1", "--set", "Nx=20", "--set", "Ny=10", "--set", "Mx=4", "--set", "My=2"},
         3},
    };
    const std::string check =
        "import json, sys, jsonschema\n"
        "schema = json.load(open(sys.argv[1]))\n"
        "doc = json.load(open(sys.argv[2]))\n"
        "jsonschema.Draft202012Validator(schema).validate(doc)\n"
        "print(doc['status'], doc['Jt'], float(doc['Time']).hex(), float(doc['dt']).hex())\n"
        "print(doc['parameters']['Nx'], doc['density'] is None, doc['non_finite_cells'])\n"
        "print((doc['failure'] or '').encode().hex())\n";
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--json", "s.json"});
        const ProcessResult r = Run(args);
        ASSERT_EQ(r.status, c.status) << r.err;
        const testing::PythonResult v =
            testing::RunPython({"-c", check, AEROSTEP_SOURCE_DIR "/io/summary.schema.json",
                                (m_dir / "s.json").string()});
        ASSERT_EQ(v.status, 0) << v.out;
        std::istringstream in(v.out);
        std::string status, jt, time, dt, nx, noDensity, nonFinite, failure;
        in >> status >> jt >> time >> dt >> nx >> noDensity >> nonFinite >> failure;
        EXPECT_EQ(status, std::to_string(c.status));
        EXPECT_EQ(jt, SummaryValue(r.out, "Jt"));
        EXPECT_TRUE(SameNumber(time, SummaryValue(r.out, "Time"))) << time;
        EXPECT_TRUE(SameNumber(dt, SummaryValue(r.out, "dt"))) << dt;
        EXPECT_EQ(noDensity, SummaryValue(r.out, "density") == "none" ? "True" : "False");
        EXPECT_EQ(nonFinite + " of",
                  SummaryValue(r.out, "non-finite cells").substr(0, nonFinite.size() + 3));
        // The failure message is the solver's or the output's, as on stderr.
        std::string message;
        for (std::size_t k = 0; k + 1 < failure.size(); k += 2)
            message += static_cast<char>(std::stoi(failure.substr(k, 2), nullptr, 16));
        const std::string prefix = c.status == 1 ? "aerostep-batch: " : "";
        EXPECT_EQ(message.empty() ? "" : prefix + message + "\n", r.err);
        // A solver's failure starts with one English line naming the step.
        const std::string head = "solver failure at Jt=" + jt +
                                 ": the flow runs back into the channel at the outlet\n"
                                 "Ошибка в Free_X: ";
        EXPECT_EQ(message.rfind(head, 0) == 0, c.status == 3) << message;
    }
}

TEST_F(BatchIo, AVtkSeriesHoldsEveryOutputInstantAndItsCollection) {
    if (const std::string missing = testing::PythonMissing("vtkmodules.vtkIOXML"); !missing.empty())
        GTEST_SKIP() << missing;
    const ProcessResult r =
        Run({"--set", "Nx=40", "--set", "Ny=20", "--set", "Mx=8", "--set", "My=4", "--set",
             "Lt=0.5", "--set", "Nout=10", "--vtk-every", "series/flow", "--vtk", "last.vti"});
    ASSERT_EQ(r.status, 0) << r.err;
    const testing::PythonResult v =
        testing::RunPython({AEROSTEP_SOURCE_DIR "/tests/io/read_vtk.py", "pvd",
                            (m_dir / "series/flow/flow.pvd").string()});
    ASSERT_EQ(v.status, 0) << v.out;
    // The initial state, then one data set per output instant, the last at
    // the end of the run; each file's own time is the collection's.
    std::istringstream in(v.out);
    // Both start at -1 so that the initial state, at step 0 and time 0, passes the strict increase
    // checks.
    int sets = 0, lastJt = -1;
    double lastTime = -1;
    for (std::string word, step, own, cells; in >> word;) {
        int jt = 0;
        in >> step >> own >> jt >> cells;
        EXPECT_EQ(word, "dataset");
        EXPECT_EQ(step, own);
        // The grid set above has 40 x 20 cells.
        EXPECT_EQ(cells, "800");
        const double time = std::strtod(step.c_str(), nullptr);
        EXPECT_GT(jt, lastJt);
        EXPECT_GT(time, lastTime);
        lastJt = jt, lastTime = time;
        ++sets;
    }
    // Nout=10 gives ten output instants, and the initial state adds one.
    EXPECT_EQ(sets, 1 + 10) << v.out;
    EXPECT_EQ(std::to_string(lastJt), SummaryValue(r.out, "Jt"));
    // Eleven data sets and the collection file make twelve entries; a stray or a missing file
    // changes the count.
    EXPECT_EQ(
        std::distance(fs::directory_iterator(m_dir / "series/flow"), fs::directory_iterator{}),
        sets + 1);
    char last[32];
    // The step is padded to six digits, so step 57 would be flow-Jt000057.vti.
    std::snprintf(last, sizeof last, "flow-Jt%06d.vti", lastJt);
    // The file of --vtk and the last one of the series describe the same state and must agree byte
    // for byte, though they are written through different options.
    EXPECT_TRUE(Read(m_dir / "last.vti") == Read(m_dir / "series/flow" / last));
    EXPECT_EQ(Temporaries(), "");
}

// A file that cannot be written whole names the system's reason, whichever
// option wrote it: a full device, and a file size limit that stands in for a
// full disk (the write goes to a temporary there; the old file stays).
TEST_F(BatchIo, AFailedWriteNamesItsReason) {
    std::ofstream(m_dir / "old") << "old\n";
    const std::string limited = "trap '' XFSZ; ulimit -f 16; exec \"$0\" --quiet --steps 1 \"$@\"";
    for (const char* option : {"--dump", "--save", "--vtk", "--csv", "--json"}) {
        SCOPED_TRACE(option);
        ProcessResult r = Run({"--steps", "1", option, "/dev/full"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, std::string("aerostep-batch: ") + option +
                             " '/dev/full': write failed: No space left on device\n");
        if (std::string(option) == "--json") continue;  // its summary is small
        r = RunProcess("/bin/sh", {"-c", limited, BatchProgram(), option, "old"}, m_dir.string(),
                       120);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(r.err, std::string("aerostep-batch: ") + option +
                             " 'old': write failed: File too large\n");
        EXPECT_EQ(Read(m_dir / "old"), "old\n");
    }
    EXPECT_EQ(Temporaries(), "");
}

TEST_F(BatchIo, TheCsvHoldsTheDumpsInteriorCells) {
    const ProcessResult r = Run({"--set", "Nx=30", "--set", "Ny=12", "--set", "Mx=6", "--set",
                                 "My=3", "--steps", "25", "--dump", "d.txt", "--csv", "c.csv"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The dump's cells by index.
    std::map<std::pair<int, int>, std::vector<double>> cells;
    std::ifstream dump(m_dir / "d.txt");
    for (std::string line; std::getline(dump, line);) {
        if (line[0] == '#') continue;
        std::istringstream in(line);
        int x = 0, y = 0;
        double rho = 0, rhoU = 0, rhoV = 0;
        in >> x >> y >> rho >> rhoU >> rhoV;
        cells[{x, y}] = {rho, rhoU, rhoV};
    }
    std::ifstream csv(m_dir / "c.csv");
    std::string line;
    std::getline(csv, line);
    int rows = 0;
    for (; std::getline(csv, line); ++rows) {
        std::vector<double> v;
        std::istringstream in(line);
        for (std::string c; std::getline(in, c, ',');) v.push_back(std::strtod(c.c_str(), nullptr));
        ASSERT_EQ(v.size(), 13u);
        // Solid: the step's cells, x > 6 Lx / Nx and y < 3 Ly / Ny.
        EXPECT_EQ(v[12], v[0] > 6 * (3.0 / 30) && v[1] < 3 * (1.0 / 12) ? 1 : 0) << line;
        // The centre gives the cell: x = (i + 0.5) Lx / Nx, column i + 2.
        const int x = static_cast<int>(std::floor(v[0] / (3.0 / 30))) + 2;
        const int y = static_cast<int>(std::floor(v[1] / (1.0 / 12))) + 2;
        ASSERT_TRUE(cells.count({x, y})) << line;
        const std::vector<double>& c = cells[{x, y}];
        EXPECT_EQ(std::bit_cast<std::uint64_t>(v[2]), std::bit_cast<std::uint64_t>(c[0])) << line;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(v[3]), std::bit_cast<std::uint64_t>(c[1] / c[0]))
            << line;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(v[4]), std::bit_cast<std::uint64_t>(c[2] / c[0]))
            << line;
        cells.erase({x, y});
    }
    EXPECT_EQ(rows, 30 * 12);
}

// A grid beyond the dialog's limits in both directions, odd in both: every
// file of one run and of a comparison holds the whole grid (the sanitizer
// builds check that nothing reads or writes outside the arrays).
TEST_F(BatchIo, EveryOutputHoldsAGridBeyondTheDialogsLimits) {
    constexpr int Nx = 263, Ny = 97;
    const std::vector<std::string> grid = {"--set", "Nx=263", "--set", "Ny=97",   "--set",
                                           "Mx=53", "--set",  "My=19", "--steps", "3"};
    std::vector<std::string> args = grid;
    for (const char* a :
         {"--method", "harten", "--dump", "d.txt", "--csv", "c.csv", "--vtk", "f.vti", "--json",
          "s.json", "--save", "f.aerorun", "--history", "h.csv", "--probe", "2.9,0.95"})
        args.push_back(a);
#ifdef AEROSTEP_BATCH_PICTURES
    for (const char* a :
         {"--profile", "x=2.9", "--profile", "y=0.99", "--png", "pictures", "--png-every",
          "--views", "isolines:R,surface:P,stereo:M,schlieren,profile:R@y=0.5"})
        args.push_back(a);
#endif
    const ProcessResult r = Run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = [&](const char* name) {
        std::ifstream in(m_dir / name);
        int n = 0;
        for (std::string line; std::getline(in, line);) ++n;
        return n;
    };
    EXPECT_EQ(lines("d.txt"), 2 + (Nx + 4) * (Ny + 4)) << "the dump: a header, every cell";
    EXPECT_EQ(lines("c.csv"), 1 + Nx * Ny) << "the CSV: a header, every interior cell";
    EXPECT_NE(Read(m_dir / "f.vti").find("WholeExtent=\"0 263 0 97 0 0\""), std::string::npos);
    EXPECT_NE(Read(m_dir / "s.json").find("\"Nx\": 263"), std::string::npos);
    EXPECT_EQ(Read(m_dir / "f.aerorun").substr(0, 40).find("grid 263 97\n"), 27u);
    EXPECT_EQ(lines("h.csv"), 1 + 3);
    EXPECT_EQ(lines("probe-2.9-0.95.csv"), 1 + 3) << "the probe: a header, Jt 1 to 3";
#ifdef AEROSTEP_BATCH_PICTURES
    EXPECT_EQ(lines("profile-x2.9.csv"), 1 + Ny - 19) << "a column of every row above the step";
    EXPECT_EQ(lines("profile-y0.99.csv"), 1 + Nx) << "a row of every column";
    for (const char* png :
         {"R-isolines-Jt000003.png", "P-surface-Jt000000.png", "M-stereo-Jt000003.png",
          "R-schlieren-Jt000003.png", "R-profile-y0.5-Jt000003.png"})
        EXPECT_TRUE(fs::file_size(m_dir / "pictures" / png) > 0) << png;
#endif
    // The restored run, and a comparison of the schemes, on the same grid.
    ASSERT_EQ(Run({"--restore", "f.aerorun", "--steps", "2", "--dump", "e.txt"}).status, 0);
    EXPECT_EQ(lines("e.txt"), 2 + (Nx + 4) * (Ny + 4));
    args = grid;
    for (const char* a : {"--compare", "godunov,harten", "--dump", "cmp.txt"}) args.push_back(a);
#ifdef AEROSTEP_BATCH_PICTURES
    for (const char* a : {"--png", "compared"}) args.push_back(a);
#endif
    const ProcessResult compared = Run(args);
    ASSERT_EQ(compared.status, 0) << compared.err;
    EXPECT_EQ(lines("cmp.godunov.txt"), 2 + (Nx + 4) * (Ny + 4));
    EXPECT_EQ(lines("cmp.harten.txt"), 2 + (Nx + 4) * (Ny + 4));
}

// A dump's cells: (x, y) -> rho, energy; its header's dt.
struct Dump {
    std::map<std::pair<int, int>, std::pair<double, double>> cells;
    double dt = 0.0;
};
Dump ReadDump(const fs::path& path) {
    Dump d;
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);  // "# Jt Time dt"
    std::getline(in, line);
    std::istringstream head(line.substr(1));
    int Jt = 0;
    double time = 0;
    head >> Jt >> time >> d.dt;
    for (; std::getline(in, line);) {
        std::istringstream cell(line);
        int x = 0, y = 0;
        double rho = 0, rhoU = 0, rhoV = 0, energy = 0;
        cell >> x >> y >> rho >> rhoU >> rhoV >> energy;
        d.cells[{x, y}] = {rho, energy};
    }
    return d;
}

// The history's last row against sums over the dumps of the last two steps:
// the mass and energy over the fluid cells of the last one, the mean and the
// largest change of the density per unit time between the two. Recording it
// changes no bit of the run.
TEST_F(BatchIo, TheHistoryHoldsTheSumsOverTheDumps) {
    const std::vector<std::string> grid = {"--set", "Nx=30", "--set", "Ny=12",
                                           "--set", "Mx=6",  "--set", "My=3"};
    const auto run = [&](const std::vector<std::string>& more) {
        std::vector<std::string> args = grid;
        args.insert(args.end(), more.begin(), more.end());
        return Run(args);
    };
    ASSERT_EQ(run({"--steps", "24", "--dump", "d24.txt"}).status, 0);
    ASSERT_EQ(run({"--steps", "25", "--dump", "plain.txt"}).status, 0);
    const ProcessResult r = run({"--steps", "25", "--dump", "d25.txt", "--history", "h.csv"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Read(m_dir / "d25.txt"), Read(m_dir / "plain.txt"));

    std::ifstream csv(m_dir / "h.csv");
    std::string line, last;
    std::getline(csv, line);
    EXPECT_EQ(line, "Jt,Time,dt,residual_l1,residual_max,mass,energy");
    int rows = 0;
    for (; std::getline(csv, line); ++rows) last = line;
    EXPECT_EQ(rows, 25);
    std::vector<double> v;
    std::istringstream in(last);
    for (std::string c; std::getline(in, c, ',');) v.push_back(std::strtod(c.c_str(), nullptr));
    ASSERT_EQ(v.size(), 7u) << last;
    EXPECT_EQ(v[0], 25);

    const Dump before = ReadDump(m_dir / "d24.txt"), after = ReadDump(m_dir / "d25.txt");
    EXPECT_EQ(std::bit_cast<std::uint64_t>(v[2]), std::bit_cast<std::uint64_t>(after.dt));
    double l1 = 0, top = 0, mass = 0, energy = 0;
    int cells = 0;
    // Fluid cells: interior x 2..31, y 2..13, without the step (x > 7, y <= 4).
    for (int y = 2; y <= 13; ++y)
        for (int x = 2; x <= 31; ++x) {
            if (x > 7 && y <= 4) continue;
            const auto [rho, e] = after.cells.at({x, y});
            const double change = std::fabs(rho - before.cells.at({x, y}).first) / after.dt;
            l1 += change, top = std::max(top, change), mass += rho, energy += e, ++cells;
        }
    const double area = (3.0 / 30) * (1.0 / 12);
    EXPECT_NEAR(v[3], l1 / cells, 1e-12 * l1 / cells);
    EXPECT_NEAR(v[4], top, 1e-12 * top);
    EXPECT_NEAR(v[5], mass * area, 1e-12 * mass * area);
    EXPECT_NEAR(v[6], energy * area, 1e-12 * energy * area);
    EXPECT_GT(top, 0.0);
}

}  // namespace
}  // namespace aerostep::test
