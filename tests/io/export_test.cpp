// The VTK and CSV files of a state: read back by VTK's own reader (through
// Debian's python3-vtk9) and by strtod, every value the same bits as the
// pictures show, the step's cells marked, the file describing its run.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

#include "io/csv_writer.h"
#include "io/vtk_writer.h"
#include "solver/cell_quantities.h"
#include "solver/schlieren_field.h"
#include "tests/io/python_tool.h"
#include "tests/io/run_case.h"
#ifdef AEROSTEP_TEST_DISPLAY
#include "display/quantities.h"
#endif

namespace aerostep::io {
namespace {

namespace fs = std::filesystem;

// Comparing bit patterns is stricter than == on doubles: 0.0 and -0.0 differ, and a NaN equals
// only a NaN with the same bits. A value that lost its last digit on the way through a file shows
// up too.
std::uint64_t Bits(double v) {
    return std::bit_cast<std::uint64_t>(v);
}

// The nine values of interior cell (i, j) in the files' order: density, ux,
// uy, pressure, internal energy, Mach number, enthalpy, entropy, speed; as
// the pictures hold them when the display is built, else as CellQuantities
// gives them.
class Expected {
  public:
    // Keeps a reference to s, and with the display built computes all its fields here, once. So
    // build it only after the run has reached the step to be checked, and keep the state alive as
    // long as this object.
    explicit Expected(const FlowState& s) : m_state(s) {
#ifdef AEROSTEP_TEST_DISPLAY
        m_display = std::make_unique<DisplayData>();
        CalcDisplayFields(s, *m_display);
#endif
    }
    std::array<double, 9> At(int i, int j) const {
        // The files count interior cells from 0, while the field's arrays start them at index 2 in
        // both directions: cell (0, 0) is Idx(2, 2).
        const int k = m_state.field.Idx(i + 2, j + 2);
#ifdef AEROSTEP_TEST_DISPLAY
        const DisplayFields& q = m_display->fields;
        return {q[QR][k], q[QUx][k], q[QUy][k], q[QP][k], q[QE][k],
                q[QM][k], q[QH][k],  q[QS][k],  q[QU][k]};
#else
        const FlowField& f = m_state.field;
        const CellValues c =
            CellQuantities(m_state.params.G, f.rho[k], f.rhoU[k], f.rhoV[k], f.energy[k]);
        return {c.R, c.Ux, c.Uy, c.P, c.E, c.M, c.H, c.S, c.U};
#endif
    }

  private:
    const FlowState& m_state;
#ifdef AEROSTEP_TEST_DISPLAY
    std::unique_ptr<DisplayData> m_display;
#endif
};

class Export : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the XXXXXX in place, so the pattern has to be a writable string;
        // afterwards it holds the name of the new directory.
        std::string pattern = (fs::temp_directory_path() / "export_test-XXXXXX").string();
        ASSERT_TRUE(::mkdtemp(pattern.data()));
        m_dir = pattern;
        // A developed flow: shocks, the step's corner, every quantity varying.
        ASSERT_TRUE(run.StepTo(60));
        TakeSnapshot(*run.state, run.data, *snapshot);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Checks cell (i, j)'s nine values against the expected ones and the
    // conserved values: density is rho itself, ux and uy one division.
    void ExpectCell(int i, int j, const std::array<double, 9>& got, const Expected& want) {
        const std::array<double, 9> w = want.At(i, j);
        static const char* const kNames[9] = {
            "density", "ux",       "uy",      "pressure", "internal_energy",
            "mach",    "enthalpy", "entropy", "speed"};
        for (int q = 0; q < 9; ++q)
            if (Bits(got[q]) != Bits(w[q])) {
                ADD_FAILURE() << kNames[q] << " of cell (" << i << ", " << j << "): " << got[q]
                              << " instead of " << w[q];
                // One wrong value ends the check of this cell, so a bad cell gives one message
                // instead of up to nine.
                return;
            }
        const FlowField& f = run.state->field;
        const int k = f.Idx(i + 2, j + 2);
        // These three go straight to the conserved arrays, so an error shared by the file and by
        // the expected values is still seen.
        EXPECT_EQ(Bits(got[0]), Bits(f.rho[k]));
        EXPECT_EQ(Bits(got[1]), Bits(f.rhoU[k] / f.rho[k]));
        EXPECT_EQ(Bits(got[2]), Bits(f.rhoV[k] / f.rho[k]));
    }

    testing::SolverRun run{LaxWendroff};
    // The writers get this copy, while the expected values are computed from run.state. Both must
    // be of the same step, so take the snapshot again after any further StepTo.
    std::unique_ptr<RunSnapshot> snapshot = std::make_unique<RunSnapshot>();
    fs::path m_dir;
};

TEST_F(Export, VtkReaderSeesTheGridTheRunAndThePicturesValues) {
    if (const std::string missing = testing::PythonMissing("vtkmodules.vtkIOXML"); !missing.empty())
        GTEST_SKIP() << missing;
    const std::string path = (m_dir / "flow.vti").string();
    ASSERT_EQ(WriteVtkFile(path, *snapshot), "");
    const testing::PythonResult r =
        testing::RunPython({AEROSTEP_TEST_SCRIPTS "/read_vtk.py", "vti", path});
    // RunPython joins stderr to stdout, so on failure r.out holds Python's traceback. It is cut to
    // 2000 characters because the output may already hold whole arrays.
    ASSERT_EQ(r.status, 0) << r.out.substr(0, 2000);

    std::istringstream in(r.out);
    std::string word, line;
    std::map<std::string, std::string> fields;  // name -> "type value"
    std::map<std::string, std::vector<std::vector<double>>> arrays;
    std::vector<std::string> order;
    std::string dims, spacing;
    // The first word of a line tells its kind. Only an array line has more lines after it, one for
    // each tuple, and the inner loop takes those from the same stream.
    while (std::getline(in, line)) {
        std::istringstream words(line);
        words >> word;
        if (word == "dims") {
            // getline keeps the space after the keyword, which is why the expected size text below
            // begins with one.
            std::getline(words, dims);
        } else if (word == "spacing") {
            std::getline(words, spacing);
        } else if (word == "field") {
            std::string name, type, value;
            words >> name >> type >> value;
            fields[name] = type + " " + value;
        } else if (word == "array") {
            std::string name, type;
            int tuples = 0, components = 0;
            words >> name >> type >> tuples >> components;
            order.push_back(name + " " + type + " " + std::to_string(components));
            auto& values = arrays[name];
            for (int t = 0; t < tuples && std::getline(in, line); ++t) {
                std::istringstream v(line);
                values.emplace_back();
                // Numbers are read as words and given to strtod, which also takes hexadecimal
                // floats, inf and nan; extracting a double from the stream need not.
                for (std::string x; v >> x;)
                    values.back().push_back(std::strtod(x.c_str(), nullptr));
            }
        }
    }
    const FlowState& s = *run.state;
    // Interior columns have array indices 2 to XLast, which makes XLast - 1 of them; rows
    // likewise.
    const int Nx = s.XLast - 1, Ny = s.YLast - 1;
    char size[64];
    // VTK's dimensions count points, one more than cells along each side: 240 x 80 cells give "
    // 241 81 1".
    std::snprintf(size, sizeof size, " %d %d 1", Nx + 1, Ny + 1);
    EXPECT_EQ(dims, size);
    std::istringstream spacings(spacing);
    std::string dx, dy;
    spacings >> dx >> dy;
    EXPECT_EQ(Bits(std::strtod(dx.c_str(), nullptr)), Bits(s.Dx));
    EXPECT_EQ(Bits(std::strtod(dy.c_str(), nullptr)), Bits(s.Dy));

    const std::vector<std::string> expectedOrder = {
        "density double 1",   "velocity double 3",
        "pressure double 1",  "internal_energy double 1",
        "mach double 1",      "enthalpy double 1",
        "entropy double 1",   "speed double 1",
        "schlieren double 1", "vtkGhostType unsigned_char 1"};
    EXPECT_EQ(order, expectedOrder);
    for (const auto& [name, values] : arrays)
        EXPECT_EQ(values.size(), std::size_t(Nx * Ny)) << name;

    // The run's description.
    const auto fieldValue = [&](const char* name) {
        // operator[] adds a missing name with an empty string. Then find gives npos, npos + 1
        // wraps to 0 and strtod returns 0, so a missing field reads as 0.
        const std::string& f = fields[name];
        return std::strtod(f.substr(f.find(' ') + 1).c_str(), nullptr);
    };
    EXPECT_EQ(Bits(fieldValue("Time")), Bits(s.Time.load()));
    EXPECT_EQ(Bits(fieldValue("TimeValue")), Bits(s.Time.load()));
    EXPECT_EQ(Bits(fieldValue("dt")), Bits(run.data.m_dt));
    EXPECT_EQ(fieldValue("Jt"), 60);
    EXPECT_EQ(fieldValue("method"), LaxWendroff);
    // Has to come before fieldValue is asked for any of these names: its lookup would insert the
    // name, and count would then find it.
    for (const char* name : {"CFL", "Lt", "Nout", "Lx", "Ly", "Nx", "Ny", "Mx", "My", "Uo", "Po",
                             "Ro", "G", "ViscosityCoef"})
        EXPECT_TRUE(fields.count(name)) << name << " missing from the field data";
    EXPECT_EQ(Bits(fieldValue("G")), Bits(s.params.G.load()));
    std::string scheme;
    const std::string& hexName = fields["scheme"];
    // The scheme's name comes as two hexadecimal digits for each character, after the type and a
    // space: "47" is 71, the letter G.
    for (std::size_t k = hexName.find(' ') + 1; k + 1 < hexName.size(); k += 2)
        scheme += static_cast<char>(std::stoi(hexName.substr(k, 2), nullptr, 16));
    EXPECT_EQ(scheme, MethodName(LaxWendroff));

    // Every cell: VTK's order runs along x first.
    const Expected expected(s);
    const auto schlieren = std::make_unique<SchlierenArray>();
    // The pictures' values are not used here: schlieren is recomputed from the density with the
    // default factor, which the exports must use too.
    CalcSchlieren(s.field.rho, s.field.extent, ChannelGridOf(s), kDefaultSchlierenK, *schlieren);
    int hidden = 0, steps = 0;
    for (int j = 0; j < Ny; ++j)
        for (int i = 0; i < Nx; ++i) {
            // With Nx = 240, cell (3, 2) is tuple 2 * 240 + 3 = 483.
            const std::size_t n = std::size_t(j) * Nx + i;
            const auto& v = arrays["velocity"][n];
            ASSERT_EQ(v.size(), 3u);
            // The flow is plane, but the velocity has three components, so z must be exactly zero.
            EXPECT_EQ(v[2], 0.0);
            ExpectCell(i, j,
                       {arrays["density"][n][0], v[0], v[1], arrays["pressure"][n][0],
                        arrays["internal_energy"][n][0], arrays["mach"][n][0],
                        arrays["enthalpy"][n][0], arrays["entropy"][n][0], arrays["speed"][n][0]},
                       expected);
            EXPECT_EQ(Bits(arrays["schlieren"][n][0]),
                      Bits((*schlieren)[s.field.Idx(i + 2, j + 2)]))
                << "schlieren of cell (" << i << ", " << j << ")";
            const double ghost = arrays["vtkGhostType"][n][0];
            // 32 is VTK's HIDDENCELL bit of vtkGhostType, which keeps the cell out of the picture.
            hidden += ghost == 32;
            steps += IsStepCell(*snapshot, i + 2, j + 2);
            // Stops at the first bad cell, or one fault could be reported for every cell of the
            // grid. A wrong ghost value in the next check stops the loop one cell later.
            if (HasFailure()) FAIL() << "at cell " << i << ", " << j;
            EXPECT_EQ(ghost, IsStepCell(*snapshot, i + 2, j + 2) ? 32 : 0);
        }
    // The step's size worked out from the grid's indices, so that a marking wrong in both the file
    // and IsStepCell is noticed: columns from the front to the outlet times rows up to the top.
    EXPECT_EQ(hidden, (Nx - (s.XFront - 1)) * (s.YTop - 1));
    EXPECT_EQ(steps, hidden);
}

TEST_F(Export, CsvRowsHoldTheCellCentresAndThePicturesValues) {
    const std::string path = (m_dir / "flow.csv").string();
    ASSERT_EQ(WriteCsvFile(path, *snapshot), "");
    std::ifstream in(path);
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line,
              "x,y,density,ux,uy,pressure,internal_energy,mach,enthalpy,entropy,speed,schlieren,"
              "solid");
    const FlowState& s = *run.state;
    const int Nx = s.XLast - 1, Ny = s.YLast - 1;
    const Expected expected(s);
    const auto schlieren = std::make_unique<SchlierenArray>();
    CalcSchlieren(s.field.rho, s.field.extent, ChannelGridOf(s), kDefaultSchlierenK, *schlieren);
    // The step covers x > Mx Dx and y < My Dy: its cells' centres are solid.
    const double stepX = s.params.Mx * s.Dx, stepY = s.params.My * s.Dy;
    int rows = 0, solid = 0;
    // Rows run along y first, the other way round from the VTK file: with Ny = 80, cell (2, 3) is
    // row 2 * 80 + 3 + 1 = 164.
    for (int i = 0; i < Nx; ++i)
        for (int j = 0; j < Ny; ++j) {
            ASSERT_TRUE(std::getline(in, line)) << "only " << rows << " rows";
            ++rows;
            std::vector<double> v;
            std::istringstream cells(line);
            for (std::string c; std::getline(cells, c, ',');) {
                char* end = nullptr;
                v.push_back(std::strtod(c.c_str(), &end));
                EXPECT_EQ(*end, '\0') << c;
            }
            // Columns 0 and 1 are the centre, 2 to 10 the nine values in ExpectCell's order, 11
            // schlieren and 12 the solid mark.
            ASSERT_EQ(v.size(), 13u) << line;
            // Equal bits need the same expression as here: i * Dx + Dx / 2 may round differently.
            EXPECT_EQ(Bits(v[0]), Bits((i + 0.5) * s.Dx));
            EXPECT_EQ(Bits(v[11]), Bits((*schlieren)[s.field.Idx(i + 2, j + 2)])) << line;
            EXPECT_EQ(Bits(v[1]), Bits((j + 0.5) * s.Dy));
            EXPECT_EQ(v[12], v[0] > stepX && v[1] < stepY ? 1.0 : 0.0) << line;
            solid += v[12] == 1.0;
            ExpectCell(i, j, {v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10]}, expected);
            if (HasFailure()) FAIL() << "at row " << rows << ": " << line;
        }
    EXPECT_FALSE(std::getline(in, line)) << "a row too many: " << line;
    EXPECT_EQ(solid, (s.params.Nx - s.params.Mx) * s.params.My);
}

TEST_F(Export, ASeriesNamesEachCompleteFileWithItsTime) {
    if (const std::string missing = testing::PythonMissing("vtkmodules.vtkIOXML"); !missing.empty())
        GTEST_SKIP() << missing;
    VtkSeries series(m_dir.string());
    std::vector<std::pair<int, double>> written;
    for (int k = 0; k < 3; ++k) {
        // SetUp has already reached step 60, so the first turn makes no pass; the snapshots are of
        // steps 60, 65 and 70.
        ASSERT_TRUE(run.StepTo(60 + 5 * k));
        TakeSnapshot(*run.state, run.data, *snapshot);
        ASSERT_EQ(series.Add(*snapshot), "");
        // A redraw of the same instant replaces its entry.
        ASSERT_EQ(series.Add(*snapshot), "");
        // One entry for two Add calls: a redraw that added a second entry would give the reader a
        // line too many.
        written.emplace_back(snapshot->Jt, snapshot->Time);
    }
    const testing::PythonResult r =
        testing::RunPython({AEROSTEP_TEST_SCRIPTS "/read_vtk.py", "pvd", series.CollectionPath()});
    ASSERT_EQ(r.status, 0) << r.out;
    std::string want;
    for (const auto& [jt, time] : written) {
        char line[128];
        // %a prints the time exactly, so comparing the text also compares the bits.
        std::snprintf(line, sizeof line, "dataset %a %a %d %d\n", time, time, jt, 240 * 80);
        want += line;
    }
    EXPECT_EQ(r.out, want);
}

}  // namespace
}  // namespace aerostep::io
