#pragma once

// The exact Riemann solution computed literally, step by step, without the
// shortcuts of the solver's own: the oracle that Riemann and RiemannFaces
// must match bit for bit, count and report included.
#include <cmath>
#include <cstdio>
#include <string>

#include "solver/riemann.h"

namespace aerostep::testing {

// The report of a solution that gave up, as the solver words it.
inline std::string GiveUpReport(int count, double P, double p1, double rho1, double p2, double rho2,
                                char t1, char t2) {
    char text[512];
    std::snprintf(text, sizeof text,
                  "Ошибка в Riemann: iter = %i\nPc = %g P00 = %g\nP1 = %g R1 = %g\nP2 = %g R2 = "
                  "%g\n Left,Right = ",
                  count, P, P, p1, rho1, p2, rho2);
    std::string r = text;
    r += t1;
    r += t2;
    r += "\n\n";
    return r;
}

inline constexpr double kPressureTolerance = 1e-06;
inline constexpr double kTenthGuess = 0.1;
inline constexpr int kMaxNewtonSteps = 100;

struct DirectSide {
    double p, rho, u;
};

// The solution on the face between the left and right states; Po and Ro
// are the vacuum state. A solution that gives up writes its report.
inline RiemannResult RiemannDirect(const RiemannGas& gas, double Po, double Ro, double pL,
                                   double rhoL, double uL, double pR, double rhoR, double uR,
                                   std::string& report) {
    const double G = gas.G;
    const GammaConstants& k = gas.gc;

    // 1. Working frame: side 1 carries the lower pressure.
    const bool mirror = pR < pL;
    const DirectSide s1 = mirror ? DirectSide{pR, rhoR, -uR} : DirectSide{pL, rhoL, uL};
    const DirectSide s2 = mirror ? DirectSide{pL, rhoL, -uL} : DirectSide{pR, rhoR, uR};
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
        t1 = 'R', t2 = 'R', P = kTenthGuess * p1;
    } else {
        // The states move apart fast enough to leave a vacuum between them.
        const double u = (c1 + c2) / k.Gm1Half;
        return {Po, Ro, mirror ? -u : u, 0};
    }

    // 3. Newton iteration on the star pressure.
    int count = 0;
    for (;;) {
        ++count;
        if (count > kMaxNewtonSteps) {
            report = GiveUpReport(count, P, p1, rho1, p2, rho2, t1, t2);
            break;
        }
        const WaveValue w1 = WaveFunction(gas, P, p1, rho1);
        const WaveValue w2 = WaveFunction(gas, P, p2, rho2);
        double next = P - (w1.f + w2.f - u1 + u2) / (w1.df + w2.df);
        double change;
        if (next < 0) {
            next = kTenthGuess * std::fabs(P);
            change = 1;
        } else {
            change = std::fabs(P - next) / next;
        }
        P = next;
        if (!(change > kPressureTolerance)) break;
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

}  // namespace aerostep::testing
