// The exact Riemann solver: published and worked solutions, the boundary
// cases of the sampling, the vacuum and give-up paths, and the fast path
// against the literal computation on many random states.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "solver/data.h"
#include "test_host.h"
#include "tests/solver/riemann_direct.h"

namespace aerostep {
namespace {

constexpr double kG = 1.4;

// The largest double below 5: with p = 1, rho = 1.4 (c = 1) on both sides,
// uL = -w and uR = w move apart just slower than the vacuum bound 10, and the
// star pressure (about 1e-109) lies far below what 100 Newton steps reach.
const double kNearVacuum = std::nextafter(5.0, 0.0);

class RiemannTest : public ::testing::Test {
  protected:
    void SetUp() override { state->Reinitialise(); }

    std::unique_ptr<FlowState> state = std::make_unique<FlowState>();
    SolverControl control;
    testing::TestHost host{control};
    Data data{*state, control, host};
};

bool SameBits(double a, double b) {
    std::uint64_t x, y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}

// State on x/t = 0 inside a transonic rarefaction that faces left, of the
// left state (p, rho, u): the classical closed form.
RiemannResult SonicLeftFan(double p, double rho, double u) {
    const double c = std::sqrt(kG * p / rho);
    const double base = 2 / (kG + 1) + (kG - 1) / ((kG + 1) * c) * u;
    return {p * std::pow(base, 2 * kG / (kG - 1)), rho * std::pow(base, 2 / (kG - 1)),
            2 / (kG + 1) * (c + (kG - 1) / 2 * u), -1};
}

struct Case {
    const char* name;
    double pL, rhoL, uL, pR, rhoR, uR;
    RiemannResult expected;  // count -1: not checked
    double tol;              // 0: the same bits
};

TEST_F(RiemannTest, SolvesTheTableOfCases) {
    const RiemannResult toro1 = SonicLeftFan(1, 1, 0.75);
    const RiemannResult expansion = SonicLeftFan(1, 1.4, 0.5);
    const Case cases[] = {
        // Identical states: the first Newton step returns p2 itself.
        {"default free stream", 1, 1.4, 3, 1, 1.4, 3, {1, 1.4, 3, 1}, 0},
        {"identical states at rest", 2.5, 3.1, 0, 2.5, 3.1, 0, {2.5, 3.1, 0, 1}, 0},
        {"identical states moving left", 0.3, 0.7, -0.4, 0.3, 0.7, -0.4, {0.3, 0.7, -0.4, 1}, 0},
        // Mirrored (pR < pL) and still supersonic: the left state.
        {"pL = 1.1, pR = 1, supersonic", 1.1, 1.4, 3, 1, 1.4, 3, {1.1, 1.4, 3, 3}, 0},
        // Sod's shock tube, published star state left of the contact.
        {"Sod", 1, 1, 0, 0.1, 0.125, 0, {0.30313, 0.42632, 0.92745, 5}, 5e-6},
        {"Sod reflected", 0.1, 0.125, 0, 1, 1, 0, {0.30313, 0.42632, -0.92745, 5}, 5e-6},
        // Transonic fans: the sonic state, on side 1 of the working frame
        // and (Toro's first test, mirrored) on side 2.
        {"transonic fan, side 1", 1, 1.4, 0.5, 1, 1.4, 3, expansion, 1e-12},
        {"transonic fan, side 2", 1, 1, 0.75, 0.1, 0.125, 0, toro1, 1e-12},
        {"transonic fan reflected",
         0.1,
         0.125,
         0,
         1,
         1,
         -0.75,
         {toro1.P, toro1.rho, -toro1.u, -1},
         1e-12},
        // Stationary contact, U* = 0 exactly: side 1 decides.
        {"U* = 0, denser right", 1, 1, 0, 1, 2, 0, {1, 1, 0, 1}, 0},
        {"U* = 0, denser left", 1, 2, 0, 1, 1, 0, {1, 2, 0, 1}, 0},
        // Rarefaction head speed exactly 0 (c = 1): the undisturbed side.
        {"u1 - c1 = 0", 1, 1.4, 1, 1, 1.4, 3, {1, 1.4, 1, -1}, 0},
        {"u2 + c2 = 0", 1, 1.4, -3, 1, 1.4, -1, {1, 1.4, -1, -1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RiemannResult r = data.Riemann(c.pL, c.rhoL, c.uL, c.pR, c.rhoR, c.uR);
        if (c.tol == 0) {
            EXPECT_TRUE(SameBits(r.P, c.expected.P)) << "P = " << r.P;
            EXPECT_TRUE(SameBits(r.rho, c.expected.rho)) << "rho = " << r.rho;
            EXPECT_TRUE(SameBits(r.u, c.expected.u)) << "u = " << r.u;
        } else {
            EXPECT_NEAR(r.P, c.expected.P, c.tol);
            EXPECT_NEAR(r.rho, c.expected.rho, c.tol);
            EXPECT_NEAR(r.u, c.expected.u, c.tol);
        }
        if (c.expected.count >= 0) {
            EXPECT_EQ(r.count, c.expected.count) << "Newton steps";
        }
        EXPECT_TRUE(data.m_msg.empty()) << "a normal solution writes no report";
    }
}

TEST_F(RiemannTest, SonicStateMovesAtTheLocalSoundSpeed) {
    const RiemannResult r = data.Riemann(1, 1.4, 0.5, 1, 1.4, 3);
    EXPECT_NEAR(r.u, std::sqrt(kG * r.P / r.rho), 1e-12);
}

TEST_F(RiemannTest, VacuumReturnsTheFreeStreamPressureAndDensity) {
    state->params.Po = 0.5;  // distinct from every input, to show where P and rho come from
    state->params.Ro = 0.25;
    // c = 1 on both sides: the states part at 12 > 2 (cL + cR)/(G - 1) = 10.
    const RiemannResult apart = data.Riemann(1, 1.4, -6, 1, 1.4, 6);
    EXPECT_EQ(apart.count, 0);
    EXPECT_EQ(apart.P, 0.5);
    EXPECT_EQ(apart.rho, 0.25);
    EXPECT_NEAR(apart.u, 10, 1e-12);
    // Mirrored (pR < pL): the same speed with the caller's sign.
    const RiemannResult mirrored = data.Riemann(1.0001, 1.4, -6, 1, 1.4, 6);
    EXPECT_EQ(mirrored.count, 0);
    EXPECT_LT(mirrored.u, -10);
}

TEST_F(RiemannTest, RecoversFromANegativeNewtonIterate) {
    // Symmetric expansion close to the vacuum bound: from 0.1 the first
    // Newton step lands below zero. Exact star pressure of two equal
    // rarefactions: P* = p (1 - (G - 1)/2 * |du| / (2c))^(2G/(G - 1)) = 0.02^7.
    const RiemannResult r = data.Riemann(1, 1.4, -4.9, 1, 1.4, 4.9);
    EXPECT_GT(r.count, 1);
    EXPECT_LT(r.count, 100);
    EXPECT_NEAR(r.P / std::pow(0.02, 7), 1, 1e-9);
}

TEST_F(RiemannTest, GivesUpAfterOneHundredStepsWithItsReport) {
    data.m_msg = "old text";
    const RiemannResult r = data.Riemann(1, 1.4, -kNearVacuum, 1, 1.4, kNearVacuum);
    EXPECT_EQ(r.count, 101);
    // Every step from 0.1 overshoots below zero and is replaced by a tenth
    // of the previous iterate: after 100 steps the iterate is 1e-101.
    EXPECT_EQ(data.m_msg,
              "Ошибка в Riemann: iter = 101\nPc = 1e-101 P00 = 1e-101\nP1 = 1 R1 = 1.4\n"
              "P2 = 1 R2 = 1.4\n Left,Right = RR\n\n");
    EXPECT_EQ(data.m_fmt, data.m_msg);
}

TEST_F(RiemannTest, EditedGammaMixesWithTheConstantsOfTheLastReset) {
    // States parting at 11 with c = 1 under G = 1.4 lie beyond the vacuum
    // bound 2 (cL + cR)/(G - 1) = 10. After an edit to G = 1.96 (no Reset)
    // the sound speeds sqrt(G p / rho) grow to 1.18 while (G - 1)/2 keeps its
    // old value 0.2: the bound becomes 11.8 and the states are solved.
    ASSERT_EQ(data.Riemann(1, 1.4, -5.5, 1, 1.4, 5.5).count, 0);
    state->params.G = 1.96;
    EXPECT_GT(data.Riemann(1, 1.4, -5.5, 1, 1.4, 5.5).count, 0);
}

// Random pairs of states: nearly equal (as on most faces of a developed
// flow), unrelated, sharing some values exactly, close to the vacuum bound,
// close to the boundaries between the wave patterns, with the contact close
// to the face, of extreme magnitudes, and a few non-physical ones.
struct StatePair {
    double pL, rhoL, uL, pR, rhoR, uR;
};

StatePair RandomPair(std::mt19937_64& gen, const RiemannGas& gas) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    auto logUniform = [&](double lo, double hi) {
        return std::exp(std::log(lo) + (std::log(hi) - std::log(lo)) * unit(gen));
    };
    auto sign = [&] { return gen() % 2 ? 1.0 : -1.0; };
    const double p = logUniform(1e-3, 1e3), rho = logUniform(1e-3, 1e3);
    const double c = std::sqrt(kG * p / rho);
    const double u = (unit(gen) * 2 - 1) * 4 * c;
    const double eps = logUniform(1e-12, 1e-1);
    StatePair s{p,
                rho,
                u,
                p * (1 + eps * (unit(gen) * 2 - 1)),
                rho * (1 + eps * (unit(gen) * 2 - 1)),
                u + c * eps * (unit(gen) * 2 - 1)};
    switch (gen() % 8) {
        case 0:  // nearly equal
            break;
        case 1:  // unrelated
            s.pR = logUniform(1e-3, 1e3);
            s.rhoR = logUniform(1e-3, 1e3);
            s.uR = (unit(gen) * 2 - 1) * 4 * std::sqrt(kG * s.pR / s.rhoR);
            break;
        case 2:  // equal pressure, or equal velocity, or equal everything
            s.rhoR = gen() % 2 ? logUniform(1e-3, 1e3) : rho;
            s.uR = gen() % 2 ? u : u + (unit(gen) * 2 - 1) * c;
            s.pR = gen() % 2 ? p : p * (1 + 1e-3 * unit(gen));
            break;
        case 3: {  // moving apart near the vacuum bound 2 (cL + cR)/(G - 1)
            const double spread = 10 * c * (1 - logUniform(1e-16, 1));
            s.uL = u - spread / 2;
            s.uR = u + spread / 2;
            s.pR = p * (1 + 1e-6 * unit(gen));
            break;
        }
        case 4: {  // du close to f1(p2) or f2(p1), the pattern boundaries
            s.pR = p * (1 + eps);
            const double f = gen() % 2 ? WaveFunction(gas, s.pR, p, rho).f
                                       : WaveFunction(gas, p, s.pR, s.rhoR).f;
            s.uR = u - f * (1 + sign() * logUniform(1e-16, 1e-6));
            break;
        }
        case 5: {  // the contact near the face: both velocities shifted by
                   // the acoustic estimate of U*
            const double cR = std::sqrt(kG * s.pR / s.rhoR);
            const double U = (s.uL + s.uR) / 2 + (s.pL - s.pR) / (rho * c + s.rhoR * cR);
            const double shift = U * (1 + sign() * logUniform(1e-16, 1e-3));
            s.uL -= shift;
            s.uR -= shift;
            break;
        }
        case 6: {  // extreme magnitudes on one side or both
            const double scale = std::pow(10.0, sign() * (100 + 150 * unit(gen)));
            s.pL *= scale, s.rhoL *= gen() % 2 ? scale : 1;
            if (gen() % 2) s.pR *= scale, s.rhoR *= scale;
            break;
        }
        default: {  // a zero or negative pressure or density somewhere
            double* const field[] = {&s.pL, &s.rhoL, &s.pR, &s.rhoR};
            *field[gen() % 4] = gen() % 2 ? 0.0 : -logUniform(1e-3, 1);
            break;
        }
    }
    if (gen() % 2) std::swap(s.pL, s.pR), std::swap(s.rhoL, s.rhoR), std::swap(s.uL, s.uR);
    return s;
}

void ExpectSame(const RiemannResult& a, const RiemannResult& b, const StatePair& s) {
    ASSERT_TRUE(SameBits(a.P, b.P) && SameBits(a.rho, b.rho) && SameBits(a.u, b.u) &&
                a.count == b.count)
        << std::hexfloat << "states " << s.pL << " " << s.rhoL << " " << s.uL << " | " << s.pR
        << " " << s.rhoR << " " << s.uR << "\nfast   " << a.P << " " << a.rho << " " << a.u
        << " count " << a.count << "\ndirect " << b.P << " " << b.rho << " " << b.u << " count "
        << b.count;
}

TEST_F(RiemannTest, FastPathReturnsTheBitsOfTheLiteralComputation) {
    std::mt19937_64 gen(20240601);
    const RiemannGas gas = data.Gas();
    for (int n = 0; n < 400000; ++n) {
        const StatePair s = RandomPair(gen, gas);
        data.m_msg.clear();
        const RiemannResult fast = data.Riemann(gas, s.pL, s.rhoL, s.uL, s.pR, s.rhoR, s.uR);
        const std::string fastReport = data.m_msg;
        std::string directReport;
        const RiemannResult direct =
            testing::RiemannDirect(gas, state->params.Po, state->params.Ro, s.pL, s.rhoL, s.uL,
                                   s.pR, s.rhoR, s.uR, directReport);
        ExpectSame(fast, direct, s);
        ASSERT_EQ(fastReport, directReport);
    }
}

TEST_F(RiemannTest, FacesOfALineSolvedSideBySideMatchOneByOne) {
    std::mt19937_64 gen(7);
    const RiemannGas gas = data.Gas();
    constexpr int kCells = 60;
    double p[kCells + 1], rho[kCells + 1], u[kCells + 1];
    RiemannResult out[kCells];
    for (int line = 0; line < 2000; ++line) {
        // A walk of nearly equal states with an unrelated jump now and then.
        StatePair s = RandomPair(gen, gas);
        p[0] = s.pL, rho[0] = s.rhoL, u[0] = s.uL;
        for (int i = 1; i <= kCells; ++i) {
            s = RandomPair(gen, gas);
            const bool jump = gen() % 4 == 0;
            p[i] = jump ? s.pR : p[i - 1] * (s.pR / s.pL);
            rho[i] = jump ? s.rhoR : rho[i - 1] * (s.rhoR / s.rhoL);
            u[i] = jump ? s.uR : u[i - 1] + (s.uR - s.uL);
        }
        data.RiemannFaces(gas, 0, kCells - 1, p, rho, u, out);
        for (int i = 0; i < kCells; ++i) {
            const RiemannResult one =
                data.Riemann(gas, p[i], rho[i], u[i], p[i + 1], rho[i + 1], u[i + 1]);
            ExpectSame(out[i], one, {p[i], rho[i], u[i], p[i + 1], rho[i + 1], u[i + 1]});
        }
    }
}

}  // namespace
}  // namespace aerostep
