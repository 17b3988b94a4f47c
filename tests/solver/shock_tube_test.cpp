// Sod's shock tube along one row and along one column, with each scheme,
// against the exact solution. Plain Sod at two resolutions: the L1 density
// error falls at a bounded rate on refinement, Harten's second-order scheme
// beats first-order Godunov, and the x and y sweeps compute the same profile.
// Sod with different tangential velocities on the two sides, in both
// orientations (the flow through the faces positive or negative): the
// tangential velocity jumps only at the contact, and every variable stays
// close to the exact solution.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "solver/data.h"
#include "test_host.h"

namespace aerostep {
namespace {

constexpr double kG = 1.4;
constexpr double kEnd = 0.2;  // time of the comparison
constexpr double kCFL = 0.8;

// Primitive state of a cell: normal and tangential velocity relative to the line.
struct Primitive {
    double rho, un, ut, p;
};

// The same bits (a NaN equals itself), as a failure message shows them.
bool SameBits(const Primitive& a, const Primitive& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}
std::string Show(const Primitive& w) {
    char text[160];
    std::snprintf(text, sizeof text, "(rho %.17g, un %.17g, ut %.17g, p %.17g)", w.rho, w.un, w.ut,
                  w.p);
    return text;
}

// Published star state of Sod's problem (left 1, 1, 0; right 0.125, 0.1, 0;
// the diaphragm at x = 0.5).
constexpr double kPStar = 0.30313, kUStar = 0.92745, kRhoStarL = 0.42632, kRhoStarR = 0.26557;
constexpr double kShockSpeed = 1.75216;

// Exact density, velocity and pressure of Sod's problem at x, t (ut is 0).
Primitive SodExact(double x, double t) {
    const double cL = std::sqrt(kG), cStarL = std::sqrt(kG * kPStar / kRhoStarL);
    const double xi = (x - 0.5) / t;
    if (xi < -cL) return {1.0, 0.0, 0.0, 1.0};
    if (xi < kUStar - cStarL) {
        // Inside the left rarefaction: c = 2 cL/(G + 1) - (G - 1) xi/(G + 1).
        const double c = (2 * cL - (kG - 1) * xi) / (kG + 1);
        return {std::pow(c / cL, 2 / (kG - 1)), 2 * (cL + xi) / (kG + 1), 0.0,
                std::pow(c / cL, 2 * kG / (kG - 1))};
    }
    if (xi < kUStar) return {kRhoStarL, kUStar, 0.0, kPStar};
    if (xi < kShockSpeed) return {kRhoStarR, kUStar, 0.0, kPStar};
    return {0.125, 0.0, 0.0, 0.1};
}

double SodDensity(double x, double t) {
    return SodExact(x, t).rho;
}

// A shock tube on [0, 1] with the diaphragm at 0.5: Sod's problem, or its
// mirror image (the dense gas on the right, flowing to the left), with the
// tangential velocities utLeft and utRight on the two sides.
struct Tube {
    bool mirrored;
    double utLeft, utRight;

    Primitive Initial(double x) const {
        const bool left = x < 0.5;
        const bool dense = left != mirrored;
        return {dense ? 1.0 : 0.125, 0.0, left ? utLeft : utRight, dense ? 1.0 : 0.1};
    }
    double Contact(double t) const { return 0.5 + (mirrored ? -kUStar : kUStar) * t; }
    Primitive Exact(double x, double t) const {
        Primitive e = SodExact(mirrored ? 1 - x : x, t);
        if (mirrored) e.un = -e.un;
        e.ut = x < Contact(t) ? utLeft : utRight;
        return e;
    }
};

enum Scheme { kGodunov, kHarten, kLaxWendroff };
const char* const kSchemeName[] = {"Godunov", "Harten", "Lax-Wendroff"};

class ShockTubeTest : public ::testing::Test {
  protected:
    void SetUp() override { state->Reinitialise(); }

    // Runs the tube on cells 2 .. n + 1 of row 2 (alongX) or column 2, on
    // [0, 1], to kEnd; returns the primitive profile. Two transmissive ghost
    // cells on each end are refilled before every sweep.
    std::vector<Primitive> Run(Scheme scheme, bool alongX, int n, const Tube& tube = {}) {
        state->Reinitialise();
        FlowField& f = state->field;
        // Cell k of the line.
        auto x = [&](int k) { return alongX ? k : 2; };
        auto y = [&](int k) { return alongX ? 2 : k; };
        auto at = [&](int k) { return f.Idx(x(k), y(k)); };
        const double h = 1.0 / n;
        for (int k = 0; k <= n + 3; ++k) {
            const Primitive w = tube.Initial((k - 2 + 0.5) * h);
            const double mn = w.rho * w.un, mt = w.rho * w.ut;
            const double E = w.p / (kG - 1) + 0.5 * w.rho * (w.un * w.un + w.ut * w.ut);
            f.Set(x(k), y(k), {w.rho, alongX ? mn : mt, alongX ? mt : mn, E});
        }
        double t = 0;
        while (t < kEnd) {
            // Courant-limited step, the last one shortened to end at kEnd.
            double smax = 0;
            for (int k = 2; k <= n + 1; ++k) {
                const Primitive w = At(alongX, at(k));
                smax = std::fmax(smax, std::fabs(w.un) + std::sqrt(kG * w.p / w.rho));
            }
            double dt = kCFL * h / smax;
            if (t + dt > kEnd) dt = kEnd - t;
            t += dt;
            data.m_dt = dt;
            data.m_dtdx = data.m_dtdy = dt / h;
            for (int g = 0; g < 2; ++g) {
                f.Set(x(g), y(g), f.At(x(2), y(2)));
                f.Set(x(n + 2 + g), y(n + 2 + g), f.At(x(n + 1), y(n + 1)));
            }
            const bool ok =
                alongX ? Sweep(scheme, true, 2, n + 1, 2, 2) : Sweep(scheme, false, 2, 2, 2, n + 1);
            if (!ok) return {};
        }
        std::vector<Primitive> profile(n);
        for (int k = 0; k < n; ++k) profile[k] = At(alongX, at(k + 2));
        return profile;
    }

    // The primitive state of cell i, velocities relative to a line along x or y.
    Primitive At(bool alongX, int i) const {
        const FlowField& f = state->field;
        const double rho = f.rho[i], mn = alongX ? f.rhoU[i] : f.rhoV[i];
        const double mt = alongX ? f.rhoV[i] : f.rhoU[i];
        const double p = (kG - 1) * (f.energy[i] - 0.5 * (mn * mn + mt * mt) / rho);
        return {rho, mn / rho, mt / rho, p};
    }

    bool Sweep(Scheme s, bool alongX, int xLo, int xHi, int yLo, int yHi) {
        switch (s) {
            case kGodunov:
                return alongX ? data.God_X(xLo, xHi, yLo, yHi) : data.God_Y(xLo, xHi, yLo, yHi);
            case kHarten:
                return alongX ? data.HarX(xLo, xHi, yLo, yHi) : data.HarY(xLo, xHi, yLo, yHi);
            case kLaxWendroff:
                alongX ? data.LW_X(xLo, xHi, yLo, yHi) : data.LW_Y(xLo, xHi, yLo, yHi);
                return true;
        }
        return false;
    }

    static double L1Error(const std::vector<Primitive>& profile) {
        const int n = static_cast<int>(profile.size());
        double sum = 0;
        for (int k = 0; k < n; ++k)
            sum += std::fabs(profile[k].rho - SodDensity((k + 0.5) / n, kEnd));
        return sum / n;
    }

    std::unique_ptr<FlowState> state = std::make_unique<FlowState>();
    SolverControl control;
    testing::TestHost host{control};
    Data data{*state, control, host};
};

TEST_F(ShockTubeTest, ConvergesToTheExactSolutionAlongRowsAndColumns) {
    constexpr int kCoarse = 40, kFine = 80;  // a column holds at most 80 cells
    double fine[3] = {};
    for (const Scheme s : {kGodunov, kHarten, kLaxWendroff}) {
        SCOPED_TRACE(kSchemeName[s]);
        double error[2] = {};
        for (int r = 0; r < 2; ++r) {
            const int n = r == 0 ? kCoarse : kFine;
            const std::vector<Primitive> row = Run(s, true, n);
            const std::vector<Primitive> column = Run(s, false, n);
            ASSERT_EQ(row.size(), static_cast<size_t>(n)) << "the x sweep failed";
            ASSERT_EQ(column.size(), static_cast<size_t>(n)) << "the y sweep failed";
            for (int k = 0; k < n; ++k)
                ASSERT_TRUE(SameBits(row[k], column[k]))
                    << "x and y sweeps differ at cell " << k << " of " << n << ": row "
                    << Show(row[k]) << ", column " << Show(column[k]);
            error[r] = L1Error(row);
            std::printf("Sod L1 density error, %s, %d cells: %.5f (row and column alike)\n",
                        kSchemeName[s], n, error[r]);
            if (r == 1) std::printf("  ratio %.4f\n", error[1] / error[0]);
        }
        // The smeared contact alone makes the L1 error fall like h^(1/2) with a
        // first-order and like h^(2/3) with a second-order scheme (ratios 0.71
        // and 0.63); the shock, held to a few cells, makes the measured ratios
        // from 40 to 80 cells smaller: 0.67, 0.58 and 0.58.
        const double maxRatio[] = {0.75, 0.7, 0.7};
        EXPECT_LT(error[1], error[0]) << "the error does not fall when the grid is refined";
        EXPECT_LE(error[1] / error[0], maxRatio[s])
            << "the error falls too slowly on refinement: " << error[0] << " to " << error[1];
        EXPECT_LT(error[1], 0.05) << "far from the exact solution";
        fine[s] = error[1];
    }
    EXPECT_LT(fine[kHarten], fine[kGodunov])
        << "second-order Harten is not more accurate than first-order Godunov";
}

// On grids beyond the dialog's limits: 120, 240 and 480 cells, along a row
// and a column of a 480 x 480 channel. Each refinement divides the error by
// the scheme's rate; a column of 480 cells gives the row's bits.
TEST_F(ShockTubeTest, ConvergesAtTheSchemesRateOnLongLines) {
    state->params.Nx = state->params.Ny = state->params.Mx = 480;
    state->params.My = 0;
    // The ratios measured from 120 to 240 and from 240 to 480 cells: Godunov
    // 0.65 and 0.64, Harten 0.58 and 0.55, Lax-Wendroff 0.61 and 0.57; the
    // contact alone would give h^(1/2) (0.71) with a first-order and h^(2/3)
    // (0.63) with a second-order scheme, the shock held to a few cells less.
    const double maxRatio[] = {0.7, 0.63, 0.65};
    for (const Scheme s : {kGodunov, kHarten, kLaxWendroff}) {
        SCOPED_TRACE(kSchemeName[s]);
        double error[3] = {};
        const int cells[] = {120, 240, 480};
        for (int r = 0; r < 3; ++r) {
            const std::vector<Primitive> row = Run(s, true, cells[r]);
            ASSERT_EQ(row.size(), static_cast<size_t>(cells[r])) << "the x sweep failed";
            error[r] = L1Error(row);
            std::printf("Sod L1 density error, %s, %d cells: %.5f\n", kSchemeName[s], cells[r],
                        error[r]);
            if (r == 2) {
                const std::vector<Primitive> column = Run(s, false, cells[r]);
                ASSERT_EQ(column.size(), row.size()) << "the y sweep failed";
                for (int k = 0; k < cells[r]; ++k)
                    ASSERT_TRUE(SameBits(row[k], column[k])) << "x and y sweeps differ at " << k;
            }
        }
        for (int r = 1; r < 3; ++r)
            EXPECT_LE(error[r] / error[r - 1], maxRatio[s])
                << "from " << cells[r - 1] << " to " << cells[r] << " cells: " << error[r - 1]
                << " to " << error[r];
    }
}

// Sod's problem with a shear layer on the diaphragm, and its mirror image
// (the flow goes to the left and the face velocities are negative), so that
// both branches of the upwind choice of the tangential velocity are taken.
// The dense gas moves fast along the diaphragm: its tangential kinetic energy
// is then a large part of its energy flux.
struct ShearCase {
    const char* name;
    Tube tube;
};
const ShearCase kShearCases[] = {
    {"Sod, flow to the right", {false, 1.5, -1.0}},
    {"mirrored Sod, flow to the left", {true, -1.0, 1.5}},
};

// What each scheme must reach with 80 cells. L1 bounds of rho, un, ut and p:
// about 1.2 times the measured errors (Godunov 0.0202, 0.0466, 0.0812, 0.0204;
// Harten 0.0121, 0.0282, 0.0462, 0.0104; Lax-Wendroff 0.0143, 0.0252, 0.0516,
// 0.0090; the same in both orientations and sweeps). Contact width: by the
// time of the comparison the scheme's dissipation has smeared the contact
// (first-order upwinding: an erfc profile with a spread of about 3 cells;
// Harten, whose entropy fix keeps some dissipation on the contact wave: about
// 2 cells; Lax-Wendroff, not upwinded, trails oscillations about twice as
// far). Beyond the width given here (9, 6 and 11 cells) on either side of the
// exact contact the tangential velocity keeps its side's value within 1 % of
// the jump (measured there: 0.33 %, 0.31 % and 0.51 %).
struct ShearBounds {
    double l1[4];
    int contactCells;
};
const ShearBounds kShearBounds[] = {
    {{0.024, 0.056, 0.097, 0.024}, 9},    // Godunov
    {{0.0145, 0.034, 0.055, 0.0125}, 6},  // Harten
    {{0.017, 0.030, 0.062, 0.011}, 11},   // Lax-Wendroff
};

TEST_F(ShockTubeTest, TangentialVelocityJumpsOnlyAtTheContact) {
    constexpr int kN = 80;
    const double h = 1.0 / kN;
    const char* const variable[] = {"density", "normal velocity", "tangential velocity",
                                    "pressure"};
    for (const Scheme s : {kGodunov, kHarten, kLaxWendroff}) {
        const ShearBounds& bound = kShearBounds[s];
        for (const ShearCase& c : kShearCases) {
            const std::vector<Primitive> row = Run(s, true, kN, c.tube);
            const std::vector<Primitive> column = Run(s, false, kN, c.tube);
            // Each sweep on its own against the exact solution, then the two alike.
            for (const bool alongX : {true, false}) {
                SCOPED_TRACE(std::string(kSchemeName[s]) + ", " + c.name +
                             (alongX ? ", along a row" : ", along a column"));
                const std::vector<Primitive>& profile = alongX ? row : column;
                ASSERT_EQ(profile.size(), static_cast<size_t>(kN)) << "the sweep failed";
                const double xc = c.tube.Contact(kEnd);
                const double tol = 0.01 * std::fabs(c.tube.utRight - c.tube.utLeft);
                double l1[4] = {};
                int offender = -1;  // the first cell away from the contact whose ut is off
                for (int k = 0; k < kN; ++k) {
                    const double xk = (k + 0.5) * h;
                    const Primitive e = c.tube.Exact(xk, kEnd), w = profile[k];
                    l1[0] += std::fabs(w.rho - e.rho) * h;
                    l1[1] += std::fabs(w.un - e.un) * h;
                    l1[2] += std::fabs(w.ut - e.ut) * h;
                    l1[3] += std::fabs(w.p - e.p) * h;
                    if (std::fabs(xk - xc) > bound.contactCells * h &&
                        !(std::fabs(w.ut - e.ut) <= tol) && offender < 0)
                        offender = k;
                }
                if (offender >= 0) {
                    const double xk = (offender + 0.5) * h;
                    ADD_FAILURE() << "the tangential velocity changes away from the contact (at "
                                  << xc << "): cell " << offender << " at x = " << xk << " holds "
                                  << profile[offender].ut << ", exact " << c.tube.Exact(xk, kEnd).ut
                                  << ", tolerance " << tol;
                }
                std::printf("%s, %s, %s: L1 error of rho %.5f, un %.5f, ut %.5f, p %.5f\n",
                            kSchemeName[s], c.name, alongX ? "row" : "column", l1[0], l1[1], l1[2],
                            l1[3]);
                for (int v = 0; v < 4; ++v)
                    EXPECT_LE(l1[v], bound.l1[v]) << "L1 error of the " << variable[v];
            }
            for (int k = 0; k < kN; ++k) {
                if (!SameBits(row[k], column[k])) {
                    ADD_FAILURE() << kSchemeName[s] << ", " << c.name
                                  << ": x and y sweeps differ first at cell " << k << ": row "
                                  << Show(row[k]) << ", column " << Show(column[k]);
                    break;
                }
            }
        }
    }
}

}  // namespace
}  // namespace aerostep
