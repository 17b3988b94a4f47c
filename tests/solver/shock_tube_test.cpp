// Sod's shock tube along one row and along one column, with each scheme, at
// two resolutions, against the exact solution: the L1 density error falls
// with refinement, Harten's second-order scheme beats first-order Godunov,
// and the x and y sweeps compute the same profile.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "solver/data.h"
#include "test_host.h"

namespace aerostep {
namespace {

constexpr double kG = 1.4;
constexpr double kEnd = 0.2;  // time of the comparison
constexpr double kCFL = 0.8;

// Exact density of Sod's problem (left 1, 1, 0; right 0.1, 0.125, 0; the
// diaphragm at x = 0.5) at time t, from the published star state: p* =
// 0.30313, u* = 0.92745, rho*L = 0.42632, rho*R = 0.26557, shock speed
// 1.75216.
double SodDensity(double x, double t) {
    const double cL = std::sqrt(kG), uStar = 0.92745, rhoStarL = 0.42632;
    const double cStarL = std::sqrt(kG * 0.30313 / rhoStarL);
    const double xi = (x - 0.5) / t;
    if (xi < -cL) return 1.0;
    if (xi < uStar - cStarL) {
        // Inside the left rarefaction: c = 2 cL/(G + 1) - (G - 1) xi/(G + 1).
        const double c = (2 * cL - (kG - 1) * xi) / (kG + 1);
        return std::pow(c / cL, 2 / (kG - 1));
    }
    if (xi < uStar) return rhoStarL;
    if (xi < 1.75216) return 0.26557;
    return 0.125;
}

enum Scheme { kGodunov, kHarten, kLaxWendroff };
const char* const kSchemeName[] = {"Godunov", "Harten", "Lax-Wendroff"};

class ShockTubeTest : public ::testing::Test {
  protected:
    void SetUp() override { state->Reinitialise(); }

    // Runs Sod's problem on cells 2 .. n + 1 of row 2 (alongX) or column 2,
    // on [0, 1], to kEnd; returns the density profile. Two transmissive ghost
    // cells on each end are refilled before every sweep.
    std::vector<double> Run(Scheme scheme, bool alongX, int n) {
        state->Reinitialise();
        FlowField& f = state->field;
        // Cell k of the line.
        auto x = [&](int k) { return alongX ? k : 2; };
        auto y = [&](int k) { return alongX ? 2 : k; };
        auto at = [&](int k) { return Idx(x(k), y(k)); };
        for (int k = 0; k <= n + 3; ++k) {
            const bool left = k < 2 + n / 2;
            const double p = left ? 1.0 : 0.1, rho = left ? 1.0 : 0.125;
            f.Set(x(k), y(k), {rho, 0.0, 0.0, p / (kG - 1)});
        }
        const double h = 1.0 / n;
        double t = 0;
        while (t < kEnd) {
            // Courant-limited step, the last one shortened to end at kEnd.
            double smax = 0;
            for (int k = 2; k <= n + 1; ++k) {
                const int i = at(k);
                const double rho = f.rho[i], un = (alongX ? f.rhoU[i] : f.rhoV[i]) / rho;
                const double p = (kG - 1) * (f.energy[i] - 0.5 * rho * un * un);
                smax = std::fmax(smax, std::fabs(un) + std::sqrt(kG * p / rho));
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
        std::vector<double> rho(n);
        for (int k = 0; k < n; ++k) rho[k] = f.rho[at(k + 2)];
        return rho;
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

    static double L1Error(const std::vector<double>& rho) {
        const int n = static_cast<int>(rho.size());
        double sum = 0;
        for (int k = 0; k < n; ++k) sum += std::fabs(rho[k] - SodDensity((k + 0.5) / n, kEnd));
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
            const std::vector<double> row = Run(s, true, n);
            const std::vector<double> column = Run(s, false, n);
            ASSERT_EQ(row.size(), static_cast<size_t>(n)) << "the x sweep failed";
            ASSERT_EQ(column.size(), static_cast<size_t>(n)) << "the y sweep failed";
            for (int k = 0; k < n; ++k)
                ASSERT_EQ(row[k], column[k])
                    << "x and y sweeps differ at cell " << k << " of " << n;
            error[r] = L1Error(row);
            std::printf("Sod L1 density error, %s, %d cells: %.5f (row and column alike)\n",
                        kSchemeName[s], n, error[r]);
        }
        EXPECT_LT(error[1], error[0]) << "the error does not fall when the grid is refined";
        EXPECT_LT(error[1], 0.05) << "far from the exact solution";
        fine[s] = error[1];
    }
    EXPECT_LT(fine[kHarten], fine[kGodunov])
        << "second-order Harten is not more accurate than first-order Godunov";
}

}  // namespace
}  // namespace aerostep
