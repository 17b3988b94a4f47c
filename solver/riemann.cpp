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
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "solver/data.h"

namespace aerostep {

namespace {

constexpr double kTolerance = 1e-06;  // on the relative change of the pressure
constexpr double kTenth = 0.1;        // two-rarefaction guess, negative-iterate recovery
constexpr int kMaxSteps = 100;

// One side of the working frame.
struct Side {
    double p, rho, u;
};

}  // namespace

RiemannGas Data::Gas() const {
    return {m_state.params.G.load(), m_state.gc};
}

namespace {

// The two branches of the wave function of side K. The rarefaction takes the
// side's sound speed cK = sqrt(G pK / rhoK), computed once per side.
inline WaveValue ShockWave(const GammaConstants& k, double P, double pK, double rhoK) {
    const double a = std::sqrt(rhoK * (k.Gp1Half * P + k.Gm1Half * pK));
    const double f = (P - pK) / a;
    const double df =
        (P + k.ThreeGm1OverGp1 * pK) /
        (std::sqrt(rhoK * (k.Gp1Twice * P + k.Gm1Twice * pK)) * (P + k.Gm1OverGp1 * pK));
    return {f, df};
}

inline WaveValue RarefactionWave(double G, const GammaConstants& k, double P, double pK,
                                 double cK) {
    const double z = std::pow(P / pK, k.Gm1Over2G);
    return {(z - 1) * cK / k.Gm1Half, cK * z / (G * P)};
}

inline WaveValue Wave(double G, const GammaConstants& k, double P, double pK, double rhoK,
                      double cK) {
    return P >= pK ? ShockWave(k, P, pK, rhoK) : RarefactionWave(G, k, P, pK, cK);
}

// The wave function alone, where its derivative is not needed.
inline double WaveF(double G, const GammaConstants& k, double P, double pK, double rhoK,
                    double cK) {
    (void)G;
    if (P >= pK) return (P - pK) / std::sqrt(rhoK * (k.Gp1Half * P + k.Gm1Half * pK));
    return (std::pow(P / pK, k.Gm1Over2G) - 1) * cK / k.Gm1Half;
}

}  // namespace

WaveValue Data::WaveFunction(const RiemannGas& gas, double P, double pK, double rhoK) {
    if (P >= pK) return ShockWave(gas.gc, P, pK, rhoK);
    return RarefactionWave(gas.G, gas.gc, P, pK, std::sqrt(gas.G * pK / rhoK));
}

PrimitiveState Data::FanState(const RiemannGas& gas, double pK, double rhoK, double uPrime) {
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

// The solution of one face in three stages (set-up, Newton steps, sampling),
// so that the faces of a line can be advanced side by side: the Newton steps
// of one face are a chain of dependent pow calls, and the steps of other
// faces fill the wait. Each face computes exactly the operations of
// RiemannDirect, in the same order; it only skips work whose result it
// already holds (the same function of the same arguments).

namespace {

inline bool SameBits(double a, double b) {
    std::uint64_t x, y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}

}  // namespace

bool Data::RiemannSetUp(const RiemannGas& gas, RiemannFace& s, double pL, double rhoL, double uL,
                        double pR, double rhoR, double uR, RiemannResult& vacuum) const {
    const double G = gas.G;
    const GammaConstants& k = gas.gc;

    // 1. Working frame: side 1 carries the lower pressure.
    s.mirror = pR < pL;
    if (s.mirror) {
        s.p1 = pR, s.rho1 = rhoR, s.u1 = -uR;
        s.p2 = pL, s.rho2 = rhoL, s.u2 = -uL;
    } else {
        s.p1 = pL, s.rho1 = rhoL, s.u1 = uL;
        s.p2 = pR, s.rho2 = rhoR, s.u2 = uR;
    }
    s.c1 = std::sqrt(G * s.p1 / s.rho1);
    s.c2 = std::sqrt(G * s.p2 / s.rho2);

    // 2. Wave pattern and initial guess. The two pattern values are the wave
    // functions at p2 (side 1) and p1 (side 2); the first Newton step needs
    // one of them again when it starts from p2 or p1.
    const WaveValue f1p2 = Wave(G, k, s.p2, s.p1, s.rho1, s.c1);
    const WaveValue f2p1 = Wave(G, k, s.p1, s.p2, s.rho2, s.c2);
    const double du = s.u1 - s.u2;
    const double V = -(s.c1 + s.c2) / k.Gm1Half;
    s.count = 0;
    if (du >= f1p2.f) {
        s.t1 = 'S', s.t2 = 'S', s.P = s.p2;
        s.first1 = f1p2;
        s.first2 = Wave(G, k, s.p2, s.p2, s.rho2, s.c2);
        s.reuse = true;
    } else if (du >= f2p1.f) {
        s.t1 = 'S', s.t2 = 'R', s.P = s.p1;
        s.first1 = Wave(G, k, s.p1, s.p1, s.rho1, s.c1);
        s.first2 = f2p1;
        s.reuse = true;
    } else if (du > V) {
        s.t1 = 'R', s.t2 = 'R', s.P = kTenth * s.p1;
        s.reuse = false;
    } else {
        // The states move apart fast enough to leave a vacuum between them.
        const double Po = m_state.params.Po, Ro = m_state.params.Ro;
        const double u = (s.c1 + s.c2) / k.Gm1Half;
        vacuum = {Po, Ro, s.mirror ? -u : u, 0};
        return false;
    }
    return true;
}

// 3. One Newton step. Returns false once the iteration has stopped.
bool Data::RiemannStep(const RiemannGas& gas, RiemannFace& s) {
    ++s.count;
    if (s.count > kMaxSteps) return false;
    WaveValue w1, w2;
    if (s.reuse && s.count == 1) {
        w1 = s.first1;
        w2 = s.first2;
    } else {
        w1 = Wave(gas.G, gas.gc, s.P, s.p1, s.rho1, s.c1);
        w2 = Wave(gas.G, gas.gc, s.P, s.p2, s.rho2, s.c2);
    }
    s.Pin = s.P;
    s.f2in = w2.f;
    double next = s.P - (w1.f + w2.f - s.u1 + s.u2) / (w1.df + w2.df);
    double change;
    if (next < 0) {
        next = kTenth * std::fabs(s.P);
        change = 1;
    } else {
        change = std::fabs(s.P - next) / next;
    }
    s.P = next;
    return change > kTolerance;
}

RiemannResult Data::RiemannSample(const RiemannGas& gas, const RiemannFace& s) {
    const double G = gas.G;
    const GammaConstants& k = gas.gc;
    const double P = s.P;
    const double p1 = s.p1, rho1 = s.rho1, u1 = s.u1, c1 = s.c1;
    const double p2 = s.p2, rho2 = s.rho2, u2 = s.u2, c2 = s.c2;

    // 4. Contact velocity (f2 at the last trial pressure, if it is P itself).
    const double f2 = s.count > 0 && SameBits(P, s.Pin) ? s.f2in : WaveF(G, k, P, p2, rho2, c2);
    const double U = u2 + f2;

    // 5. Sampling at x/t = 0, 6. back in the caller's frame.
    PrimitiveState r;
    if (U >= 0) {
        // The face lies left of the contact: side 1 decides.
        if (s.t1 == 'S') {
            const double D1 = u1 - std::sqrt((k.Gp1Half * P + k.Gm1Half * p1) / rho1);
            if (D1 >= 0)
                r = {p1, rho1, u1};
            else
                r = {P, rho1 * (P + k.Gm1OverGp1 * p1) / (p1 + k.Gm1OverGp1 * P), U};
        } else if (u1 - c1 >= 0) {
            r = {p1, rho1, u1};
        } else {
            const double c1s = c1 + k.Gm1Half * (u1 - U);
            if (U - c1s <= 0) {
                r = {P, G * P / (c1s * c1s), U};
            } else {
                r = FanState(gas, p1, rho1, -u1);
                r.u = -r.u;
            }
        }
    } else {
        // Right of the contact: side 2 decides.
        if (s.t2 == 'S') {
            const double D2 = u2 + std::sqrt((k.Gp1Half * P + k.Gm1Half * p2) / rho2);
            if (D2 <= 0)
                r = {p2, rho2, u2};
            else
                r = {P, rho2 * (P + k.Gm1OverGp1 * p2) / (p2 + k.Gm1OverGp1 * P), U};
        } else if (u2 + c2 <= 0) {
            r = {p2, rho2, u2};
        } else {
            const double c2s = c2 + k.Gm1Half * (U - u2);
            if (U + c2s >= 0)
                r = {P, G * P / (c2s * c2s), U};
            else
                r = FanState(gas, p2, rho2, u2);
        }
    }
    return {r.P, r.rho, s.mirror ? -r.u : r.u, s.count};
}

RiemannResult Data::Riemann(double pL, double rhoL, double uL, double pR, double rhoR, double uR) {
    return Riemann(Gas(), pL, rhoL, uL, pR, rhoR, uR);
}

RiemannResult Data::Riemann(const RiemannGas& gas, double pL, double rhoL, double uL, double pR,
                            double rhoR, double uR) {
    RiemannFace s;
    RiemannResult vacuum;
    if (!RiemannSetUp(gas, s, pL, rhoL, uL, pR, rhoR, uR, vacuum)) return vacuum;
    while (RiemannStep(gas, s)) {
    }
    if (s.count > kMaxSteps) ReportGiveUp(s.count, s.P, s.p1, s.rho1, s.p2, s.rho2, s.t1, s.t2);
    return RiemannSample(gas, s);
}

void Data::RiemannFaces(const RiemannGas& gas, int lo, int hi, const double* p, const double* rho,
                        const double* u, RiemannResult* out) {
    RiemannFace* const face = m_riemannFace.data();
    int* const active = m_riemannActive.data();
    int n = 0;
    for (int i = lo; i <= hi; ++i) {
        if (RiemannSetUp(gas, face[i], p[i], rho[i], u[i], p[i + 1], rho[i + 1], u[i + 1], out[i]))
            active[n++] = i;
        else
            face[i].count = -1;  // vacuum, out[i] is final
    }
    // One Newton step of every face still iterating, round after round.
    while (n > 0) {
        int m = 0;
        for (int j = 0; j < n; ++j) {
            const int i = active[j];
            if (RiemannStep(gas, face[i])) active[m++] = i;
        }
        n = m;
    }
    for (int i = lo; i <= hi; ++i)
        if (face[i].count >= 0) out[i] = RiemannSample(gas, face[i]);
}

RiemannResult Data::RiemannDirect(const RiemannGas& gas, double pL, double rhoL, double uL,
                                  double pR, double rhoR, double uR) {
    const double G = gas.G;
    const GammaConstants& k = gas.gc;

    // 1. Working frame: side 1 carries the lower pressure.
    const bool mirror = pR < pL;
    const Side s1 = mirror ? Side{pR, rhoR, -uR} : Side{pL, rhoL, uL};
    const Side s2 = mirror ? Side{pL, rhoL, -uL} : Side{pR, rhoR, uR};
    const double p1 = s1.p, rho1 = s1.rho, u1 = s1.u;
    const double p2 = s2.p, rho2 = s2.rho, u2 = s2.u;

    // 2. Wave pattern and initial guess.
    const double f1p2 = WaveFunction(gas, p2, p1, rho1).f;
    const double f2p1 = WaveFunction(gas, p1, p2, rho2).f;
    const double c1 = std::sqrt(G * p1 / rho1);
    const double c2 = std::sqrt(G * p2 / rho2);
    const double du = u1 - u2;
    const double V = -(c1 + c2) / k.Gm1Half;
    char t1, t2;
    double P;
    if (du >= f1p2) {
        t1 = 'S', t2 = 'S', P = p2;
    } else if (du >= f2p1) {
        t1 = 'S', t2 = 'R', P = p1;
    } else if (du > V) {
        t1 = 'R', t2 = 'R', P = kTenth * p1;
    } else {
        // The states move apart fast enough to leave a vacuum between them.
        const double Po = m_state.params.Po, Ro = m_state.params.Ro;
        const double u = (c1 + c2) / k.Gm1Half;
        return {Po, Ro, mirror ? -u : u, 0};
    }

    // 3. Newton iteration on the star pressure.
    int count = 0;
    for (;;) {
        ++count;
        if (count > kMaxSteps) {
            ReportGiveUp(count, P, p1, rho1, p2, rho2, t1, t2);
            break;
        }
        const WaveValue w1 = WaveFunction(gas, P, p1, rho1);
        const WaveValue w2 = WaveFunction(gas, P, p2, rho2);
        double next = P - (w1.f + w2.f - u1 + u2) / (w1.df + w2.df);
        double change;
        if (next < 0) {
            next = kTenth * std::fabs(P);
            change = 1;
        } else {
            change = std::fabs(P - next) / next;
        }
        P = next;
        if (!(change > kTolerance)) break;
    }

    // 4. Contact velocity.
    const double U = u2 + WaveFunction(gas, P, p2, rho2).f;

    // 5. Sampling at x/t = 0, 6. back in the caller's frame.
    PrimitiveState r;
    if (U >= 0) {
        // The face lies left of the contact: side 1 decides.
        if (t1 == 'S') {
            const double D1 = u1 - std::sqrt((k.Gp1Half * P + k.Gm1Half * p1) / rho1);
            if (D1 >= 0)
                r = {p1, rho1, u1};
            else
                r = {P, rho1 * (P + k.Gm1OverGp1 * p1) / (p1 + k.Gm1OverGp1 * P), U};
        } else if (u1 - c1 >= 0) {
            r = {p1, rho1, u1};
        } else {
            const double c1s = c1 + k.Gm1Half * (u1 - U);
            if (U - c1s <= 0) {
                r = {P, G * P / (c1s * c1s), U};
            } else {
                r = FanState(gas, p1, rho1, -u1);
                r.u = -r.u;
            }
        }
    } else {
        // Right of the contact: side 2 decides.
        if (t2 == 'S') {
            const double D2 = u2 + std::sqrt((k.Gp1Half * P + k.Gm1Half * p2) / rho2);
            if (D2 <= 0)
                r = {p2, rho2, u2};
            else
                r = {P, rho2 * (P + k.Gm1OverGp1 * p2) / (p2 + k.Gm1OverGp1 * P), U};
        } else if (u2 + c2 <= 0) {
            r = {p2, rho2, u2};
        } else {
            const double c2s = c2 + k.Gm1Half * (U - u2);
            if (U + c2s >= 0)
                r = {P, G * P / (c2s * c2s), U};
            else
                r = FanState(gas, p2, rho2, u2);
        }
    }
    return {r.P, r.rho, mirror ? -r.u : r.u, count};
}

void Data::ReportGiveUp(int count, double P, double p1, double rho1, double p2, double rho2,
                        char t1, char t2) {
    char text[512];
    std::snprintf(text, sizeof text,
                  "Ошибка в Riemann: iter = %i\nPc = %g P00 = %g\nP1 = %g R1 = %g\nP2 = %g R2 = "
                  "%g\n Left,Right = ",
                  count, P, P, p1, rho1, p2, rho2);
    m_fmt = text;
    m_fmt += t1;
    m_fmt += t2;
    m_fmt += "\n\n";
    m_msg = m_fmt;
}

}  // namespace aerostep
