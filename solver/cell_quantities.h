#pragma once

// The nine quantities of one cell, from its conserved values: the one set of
// formulas behind the pictures, the probes and the exported files, so that
// every output of a cell shows the same bits.
#include <cmath>

namespace aerostep {

// In the order of the displayed quantities: density, pressure, internal
// energy, Mach number, enthalpy, entropy p / rho^G, speed, velocity components.
struct CellValues {
    double R, P, E, M, H, S, U, Ux, Uy;
};

// Everything but S, which is left 0: without the logarithm and the
// exponential the loops that call it vectorise.
inline CellValues CellValuesWithoutEntropy(double G, double rho, double rhoU, double rhoV,
                                           double energy) {
    const double u = rhoU / rho, v = rhoV / rho;
    const double q2 = u * u + v * v;
    const double Drho = energy / rho;  // total energy per unit mass
    const double e = Drho - q2 / 2.0;
    const double p = (G - 1.0) * rho * e;
    const double h = G * Drho - ((G - 1.0) / 2.0) * q2;
    return {rho, p, e, std::sqrt(q2 / ((h - q2 / 2.0) * (G - 1.0))), h, 0.0, std::sqrt(q2), u, v};
}

// S = p / rho^G through the logarithm and the exponential.
inline double Entropy(double G, double p, double rho) { return p * std::exp(-G * std::log(rho)); }

inline CellValues CellQuantities(double G, double rho, double rhoU, double rhoV, double energy) {
    CellValues c = CellValuesWithoutEntropy(G, rho, rhoU, rhoV, energy);
    c.S = Entropy(G, c.P, c.R);
    return c;
}

}  // namespace aerostep
