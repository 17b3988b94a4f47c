// Exact solver of the one-dimensional Riemann problem of an ideal gas, sampled
// on the line x/t = 0 (the cell face between the two states).
//
// The star pressure is the root of f1(P) + f2(P) + u2 - u1 = 0, found by
// Newton's method from a guess chosen by the wave pattern; the solution is
// then sampled through the shock, rarefaction and contact cases. The problem
// is solved in a working frame with the lower pressure on side 1 (the left),
// mirroring it when the right pressure is the lower one.
//
// G stands alone where the formulas have the bare adiabatic index; every
// combination of it comes from GammaConstants. A factor 2/(G - 1) is a
// division by Gm1Half.
//
// Riemann and RiemannFaces take shortcuts that keep the bits of the literal
// computation, count included (see "Fast path" below); the tests hold them
// to it.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "solver/godunov.h"

namespace aerostep {

namespace {

constexpr double kTolerance = 1e-06;  // on the relative change of the pressure
constexpr double kTenth = 0.1;        // two-rarefaction guess, negative-iterate recovery
constexpr int kMaxSteps = 100;

}  // namespace

RiemannGas GodunovSweeps::Gas() const {
    return {m_place.state.params.G.load(), m_place.state.gc};
}

WaveValue WaveFunction(const RiemannGas& gas, double P, double pK, double rhoK) {
    const double G = gas.G;
    const GammaConstants& k = gas.gc;
    if (P >= pK) {
        // Shock.
        const double a = std::sqrt(rhoK * (k.Gp1Half * P + k.Gm1Half * pK));
        const double f = (P - pK) / a;
        const double df =
            (P + k.ThreeGm1OverGp1 * pK) /
            (std::sqrt(rhoK * (k.Gp1Twice * P + k.Gm1Twice * pK)) * (P + k.Gm1OverGp1 * pK));
        return {f, df};
    }
    // Rarefaction.
    const double c = std::sqrt(G * pK / rhoK);
    const double z = std::pow(P / pK, k.Gm1Over2G);
    return {(z - 1) * c / k.Gm1Half, c * z / (G * P)};
}

PrimitiveState FanState(const RiemannGas& gas, double pK, double rhoK, double uPrime) {
    const double G = gas.G;
    const GammaConstants& k = gas.gc;
    const double c = std::sqrt(G * pK / rhoK);
    const double u = k.Gm1OverGp1 * uPrime - c / k.Gp1Half;
    // Isentropic inside the fan, and sonic on x/t = 0: u^2 = c^2 = G K rho^(G-1).
    const double K = pK / std::pow(rhoK, G);
    const double rho = std::pow(u * u / (G * K), k.InvGm1);
    const double P = K * std::pow(rho, G);
    return {P, rho, u};
}

void GodunovSweeps::ReportGiveUp(int count, double P, double p1, double rho1, double p2,
                                 double rho2, char t1, char t2) {
    char text[512];
    std::snprintf(text, sizeof text,
                  "Ошибка в Riemann: iter = %i\nPc = %g P00 = %g\nP1 = %g R1 = %g\nP2 = %g R2 = "
                  "%g\n Left,Right = ",
                  count, P, P, p1, rho1, p2, rho2);
    std::string& fmt = m_place.fmt;
    fmt = text;
    fmt += t1;
    fmt += t2;
    fmt += "\n\n";
    m_place.msg = fmt;
}

// Fast path.
//
// Riemann performs the operations of the literal solution (pattern, Newton
// iteration with WaveFunction, sampling with FanState) on the same values, so
// that every result it returns has the same bits; it saves work in four
// ways, each exact:
// - Sound speeds are computed once per side (once per cell in RiemannFaces),
//   and the wave function of the pattern test that the first Newton step
//   needs again (at p2 for two shocks, at p1 for a shock and a rarefaction)
//   is reused, as is f2 at the last trial pressure when the iteration
//   stops on a zero change. In a line, the power of (0.1 p1)/p1 of the
//   two-rarefaction guess, which takes only a few values, is remembered.
// - Where a decision needs only the sign of a rarefaction's wave function
//   against a velocity (the pattern test du >= f2(p1), the side of the
//   contact U* = u2 + f2(P*) >= 0), Taylor bounds of z = x^e decide it
//   without pow when they are conclusive: 1 - e d - 2 e (1 - e) d^2 <= x^e
//   <= 1 - e d for d = 1 - x in (0, 1/2] and 0 < e < 1. Their margins cover
//   the rounding of both the formula and the bounds, and an error of pow of
//   several units in the last place (glibc's pow is within one). So the
//   contact velocity itself is computed only when the sampled state needs
//   it, not when the face sees an undisturbed side, as in supersonic flow.
// - RiemannFaces advances the faces of a line round by round, so that the
//   chains of dependent pow calls and divisions of different faces overlap.
// - Nothing else: every pow of the Newton iteration is needed, as the count
//   and the star pressure depend on all of them.
// The bounds are used only for states within [1e-150, 1e150] (pressures,
// densities, sound speeds) with finite velocities; anything else takes the
// literal path.

namespace {

constexpr double kSaneLo = 1e-150, kSaneHi = 1e150;  // states the bounds are used for

inline bool InSaneRange(double x) {
    return x >= kSaneLo && x <= kSaneHi;
}

inline bool SameBits(double a, double b) {
    std::uint64_t x, y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}

// The gas as the fast path sees it.
struct GasView {
    double G;
    const GammaConstants& k;
    bool bounds;        // 0 < Gm1Over2G < 1, 0 < Gm1Half, 1 <= Gp1Half: the bounds apply
    double invGm1Half;  // 1/Gm1Half, for the bounds only

    // pow(x, Gm1Over2G) for the ratio x of the two-rarefaction guess to p1,
    // remembered for the last x.
    double TenthPower(double x) const {
        if (!tenthKnown || !SameBits(x, tenthX)) {
            tenthX = x, tenthZ = std::pow(x, k.Gm1Over2G), tenthKnown = true;
        }
        return tenthZ;
    }
    mutable double tenthX = 0, tenthZ = 0;
    mutable bool tenthKnown = false;

    explicit GasView(const RiemannGas& gas)
        : G(gas.G),
          k(gas.gc),
          bounds(k.Gm1Over2G > 0 && k.Gm1Over2G < 1 && k.Gm1Half > kSaneLo && k.Gm1Half < kSaneHi &&
                 k.Gp1Half >= 1 && k.Gp1Half < 1e10),
          invGm1Half(1 / k.Gm1Half) {}
};

// Shock branch of the wave function: f.
inline double ShockF(const GasView& g, double P, double pK, double rhoK) {
    return (P - pK) / std::sqrt(rhoK * (g.k.Gp1Half * P + g.k.Gm1Half * pK));
}

// Shock branch: f'.
inline double ShockDF(const GasView& g, double P, double pK, double rhoK) {
    const GammaConstants& k = g.k;
    return (P + k.ThreeGm1OverGp1 * pK) /
           (std::sqrt(rhoK * (k.Gp1Twice * P + k.Gm1Twice * pK)) * (P + k.Gm1OverGp1 * pK));
}

// Rarefaction branch, with the side's sound speed cK = sqrt(G pK / rhoK).
inline WaveValue RarefactionWave(const GasView& g, double P, double pK, double cK) {
    const double z = std::pow(P / pK, g.k.Gm1Over2G);
    return {(z - 1) * cK / g.k.Gm1Half, cK * z / (g.G * P)};
}

inline WaveValue Wave(const GasView& g, double P, double pK, double rhoK, double cK) {
    if (P >= pK) return {ShockF(g, P, pK, rhoK), ShockDF(g, P, pK, rhoK)};
    return RarefactionWave(g, P, pK, cK);
}

// The wave function alone.
inline double WaveF(const GasView& g, double P, double pK, double rhoK, double cK) {
    if (P >= pK) return ShockF(g, P, pK, rhoK);
    return (std::pow(P / pK, g.k.Gm1Over2G) - 1) * cK / g.k.Gm1Half;
}

// Bounds lo <= f <= hi of the rarefaction's f = (pow(x, e) - 1) cK / Gm1Half
// as computed, for x = P / pK in [1/2, 1), without pow. False where they do
// not apply.
inline bool RarefactionBounds(const GasView& g, double x, double cK, double& lo, double& hi) {
    if (!(g.bounds && x >= 0.5 && x < 1)) return false;
    const double e = g.k.Gm1Over2G;
    const double d = 1 - x;  // exact for x in [1/2, 1]
    const double scale = cK * g.invGm1Half;
    lo = (-e * d - 2 * e * (1 - e) * d * d - 2e-15) * scale * (1 + 1e-14);
    hi = (-e * d + 2e-15) * scale;
    hi *= hi < 0 ? 1 - 1e-14 : 1 + 1e-14;
    return true;
}

// 3. One Newton step from s.P with the wave functions of both sides there.
// Returns false once the iteration has stopped.
inline bool NewtonStep(RiemannFace& s, const WaveValue& w1, const WaveValue& w2) {
    s.Pin = s.P;
    s.f2in = w2.f;
    double next = s.P - (w1.f + w2.f - s.u1 + s.u2) / (w1.df + w2.df);
    bool more;
    if (next < 0) {
        next = kTenth * std::fabs(s.P);
        more = true;  // the change measure is 1
    } else {
        more = std::fabs(s.P - next) / next > kTolerance;
    }
    s.P = next;
    return more;
}

enum class SetUpResult { kIterate, kConverged, kVacuum };

// 1. Working frame, 2. pattern and initial guess, and the first Newton step.
// c1 and c2 are the sound speeds of the left and right states.
SetUpResult SetUp(const GasView& g, RiemannFace& s, double pL, double rhoL, double uL, double cL,
                  double pR, double rhoR, double uR, double cR) {
    const GammaConstants& k = g.k;
    const bool m = s.mirror = pR < pL;
    s.p1 = m ? pR : pL, s.rho1 = m ? rhoR : rhoL, s.u1 = m ? -uR : uL, s.c1 = m ? cR : cL;
    s.p2 = m ? pL : pR, s.rho2 = m ? rhoL : rhoR, s.u2 = m ? -uL : uR, s.c2 = m ? cL : cR;
    const double p1 = s.p1, rho1 = s.rho1, c1 = s.c1, p2 = s.p2, rho2 = s.rho2, c2 = s.c2;
    s.sane = g.bounds && InSaneRange(p1) && InSaneRange(p2) && InSaneRange(rho1) &&
             InSaneRange(rho2) && InSaneRange(c1) && InSaneRange(c2) && std::isfinite(s.u1) &&
             std::isfinite(s.u2);
    const double du = s.u1 - s.u2;
    s.count = 1;

    // Two shocks: du >= f1(p2). Side 1 at p2 is the pattern's value.
    WaveValue w1, w2;
    if (p2 >= p1) {
        w1.f = ShockF(g, p2, p1, rho1);
        if (du >= w1.f) {
            w1.df = ShockDF(g, p2, p1, rho1);
            s.t1 = 'S', s.t2 = 'S', s.P = p2;
            w2 = Wave(g, p2, p2, rho2, c2);
            return NewtonStep(s, w1, w2) ? SetUpResult::kIterate : SetUpResult::kConverged;
        }
    } else {
        w1 = RarefactionWave(g, p2, p1, c1);
        if (du >= w1.f) {
            s.t1 = 'S', s.t2 = 'S', s.P = p2;
            w2 = Wave(g, p2, p2, rho2, c2);
            return NewtonStep(s, w1, w2) ? SetUpResult::kIterate : SetUpResult::kConverged;
        }
    }

    // A shock and a rarefaction: du >= f2(p1); side 2 at p1 is the pattern's
    // value. The bounds tell most two-rarefaction faces without pow.
    double lo, hi;
    const bool rarefactions = s.sane && RarefactionBounds(g, p1 / p2, c2, lo, hi) && du < lo;
    if (!rarefactions) {
        w2 = Wave(g, p1, p2, rho2, c2);
        if (du >= w2.f) {
            s.t1 = 'S', s.t2 = 'R', s.P = p1;
            w1 = Wave(g, p1, p1, rho1, c1);
            return NewtonStep(s, w1, w2) ? SetUpResult::kIterate : SetUpResult::kConverged;
        }
    }

    // Two rarefactions while du > V = -(c1 + c2)/Gm1Half, else a vacuum.
    const bool apart = s.sane && du > -((c1 + c2) * g.invGm1Half) * (1 - 1e-14);
    if (!apart && !(du > -(c1 + c2) / k.Gm1Half)) return SetUpResult::kVacuum;
    s.t1 = 'R', s.t2 = 'R', s.P = kTenth * p1;
    if (s.P < p1) {
        // (0.1 p1)/p1 takes only a few values: its power is remembered.
        const double z = g.TenthPower(s.P / p1);
        w1 = {(z - 1) * c1 / k.Gm1Half, c1 * z / (g.G * s.P)};
    } else {
        w1 = Wave(g, s.P, p1, rho1, c1);
    }
    w2 = Wave(g, s.P, p2, rho2, c2);
    return NewtonStep(s, w1, w2) ? SetUpResult::kIterate : SetUpResult::kConverged;
}

// 3. Further Newton steps, up to the limit.
inline bool Step(const GasView& g, RiemannFace& s) {
    if (++s.count > kMaxSteps) return false;
    return NewtonStep(s, Wave(g, s.P, s.p1, s.rho1, s.c1), Wave(g, s.P, s.p2, s.rho2, s.c2));
}

// 4. Contact velocity, 5. sampling at x/t = 0 and 6. back in the caller's frame.
RiemannResult Sample(const RiemannGas& gas, const GasView& g, const RiemannFace& s) {
    const double G = g.G;
    const GammaConstants& k = g.k;
    const double P = s.P;
    const double p1 = s.p1, rho1 = s.rho1, u1 = s.u1, c1 = s.c1;
    const double p2 = s.p2, rho2 = s.rho2, u2 = s.u2, c2 = s.c2;
    auto result = [&](double rP, double rRho, double rU) {
        return RiemannResult{rP, rRho, s.mirror ? -rU : rU, s.count};
    };

    // An undisturbed side needs only the side of the contact the face lies on.
    const bool reuse = SameBits(P, s.Pin);
    if (!reuse && s.sane) {
        int side = 0;  // 1: U* >= 0, 2: U* < 0, 0: not known without U*
        if (P >= p2) {
            if (u2 >= 0 && P <= kSaneHi) side = 1;  // a shock's f2 is finite and >= 0
        } else {
            double lo, hi;
            if (RarefactionBounds(g, P / p2, c2, lo, hi)) {
                // Rounding is monotonic: u2 + lo >= 0 gives U* = u2 + f2 >= 0,
                // u2 + hi < 0 gives U* < 0.
                if (u2 + lo >= 0)
                    side = 1;
                else if (u2 + hi < 0)
                    side = 2;
            }
        }
        if (side == 1) {
            if (s.t1 == 'S' ? u1 - std::sqrt((k.Gp1Half * P + k.Gm1Half * p1) / rho1) >= 0
                            : u1 - c1 >= 0)
                return result(p1, rho1, u1);
        } else if (side == 2) {
            if (s.t2 == 'S' ? u2 + std::sqrt((k.Gp1Half * P + k.Gm1Half * p2) / rho2) <= 0
                            : u2 + c2 <= 0)
                return result(p2, rho2, u2);
        }
    }

    const double U = u2 + (reuse ? s.f2in : WaveF(g, P, p2, rho2, c2));
    if (U >= 0) {
        // The face lies left of the contact: side 1 decides.
        if (s.t1 == 'S') {
            const double D1 = u1 - std::sqrt((k.Gp1Half * P + k.Gm1Half * p1) / rho1);
            if (D1 >= 0) return result(p1, rho1, u1);
            return result(P, rho1 * (P + k.Gm1OverGp1 * p1) / (p1 + k.Gm1OverGp1 * P), U);
        }
        if (u1 - c1 >= 0) return result(p1, rho1, u1);
        const double c1s = c1 + k.Gm1Half * (u1 - U);
        if (U - c1s <= 0) return result(P, G * P / (c1s * c1s), U);
        const PrimitiveState fan = FanState(gas, p1, rho1, -u1);
        return result(fan.P, fan.rho, -fan.u);
    }
    // Right of the contact: side 2 decides.
    if (s.t2 == 'S') {
        const double D2 = u2 + std::sqrt((k.Gp1Half * P + k.Gm1Half * p2) / rho2);
        if (D2 <= 0) return result(p2, rho2, u2);
        return result(P, rho2 * (P + k.Gm1OverGp1 * p2) / (p2 + k.Gm1OverGp1 * P), U);
    }
    if (u2 + c2 <= 0) return result(p2, rho2, u2);
    const double c2s = c2 + k.Gm1Half * (U - u2);
    if (U + c2s >= 0) return result(P, G * P / (c2s * c2s), U);
    const PrimitiveState fan = FanState(gas, p2, rho2, u2);
    return result(fan.P, fan.rho, fan.u);
}

}  // namespace

RiemannResult GodunovSweeps::Riemann(const RiemannGas& gas, double pL, double rhoL, double uL,
                                     double pR, double rhoR, double uR) {
    const GasView g(gas);
    const double cL = std::sqrt(g.G * pL / rhoL), cR = std::sqrt(g.G * pR / rhoR);
    RiemannFace s;
    const SetUpResult r = SetUp(g, s, pL, rhoL, uL, cL, pR, rhoR, uR, cR);
    if (r == SetUpResult::kVacuum) return Vacuum(gas, s);
    if (r == SetUpResult::kIterate) {
        while (Step(g, s)) {
        }
    }
    if (s.count > kMaxSteps) ReportGiveUp(s.count, s.P, s.p1, s.rho1, s.p2, s.rho2, s.t1, s.t2);
    return Sample(gas, g, s);
}

RiemannResult GodunovSweeps::Vacuum(const RiemannGas& gas, const RiemannFace& s) const {
    // The states move apart fast enough to leave a vacuum between them.
    const double Po = m_place.state.params.Po, Ro = m_place.state.params.Ro;
    const double u = (s.c1 + s.c2) / gas.gc.Gm1Half;
    return {Po, Ro, s.mirror ? -u : u, 0};
}

void GodunovSweeps::RiemannFaces(int member, const RiemannGas& gas, int lo, int hi, const double* p,
                                 const double* rho, const double* u, RiemannResult* out) const {
    Work& w = *m_work[static_cast<size_t>(member)];
    const GasView g(gas);
    RiemannFace* const face = w.riemannFace.data();
    double* const c = w.riemannC.data();
    int* const active = w.riemannActive.data();
    for (int i = lo; i <= hi + 1; ++i) c[i] = std::sqrt(g.G * p[i] / rho[i]);
    int n = 0;
    for (int i = lo; i <= hi; ++i) {
        const SetUpResult r =
            SetUp(g, face[i], p[i], rho[i], u[i], c[i], p[i + 1], rho[i + 1], u[i + 1], c[i + 1]);
        if (r == SetUpResult::kVacuum) {
            out[i] = Vacuum(gas, face[i]);
            face[i].count = 0;
        }
        active[n] = i;
        n += r == SetUpResult::kIterate;
    }
    // One Newton step of every face still iterating, round after round; the
    // list is kept without branches on the outcome of a step, which would
    // stall the overlap of the faces.
    while (n > 0) {
        int m = 0;
        for (int j = 0; j < n; ++j) {
            const int i = active[j];
            active[m] = i;
            m += Step(g, face[i]);
        }
        n = m;
    }
    for (int i = lo; i <= hi; ++i)
        if (face[i].count > 0) out[i] = Sample(gas, g, face[i]);
}

}  // namespace aerostep
