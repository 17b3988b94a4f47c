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
#include <cstdio>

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

WaveValue Data::WaveFunction(const RiemannGas& gas, double P, double pK, double rhoK) {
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

RiemannResult Data::Riemann(double pL, double rhoL, double uL, double pR, double rhoR, double uR) {
    return Riemann(Gas(), pL, rhoL, uL, pR, rhoR, uR);
}

RiemannResult Data::Riemann(const RiemannGas& gas, double pL, double rhoL, double uL, double pR,
                            double rhoR, double uR) {
    return RiemannDirect(gas, pL, rhoL, uL, pR, rhoR, uR);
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
