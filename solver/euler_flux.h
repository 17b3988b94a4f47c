#pragma once

// The flux of the Euler equations along one direction, for the conserved
// state (d, m, n, e): density, momentum normal to the faces, momentum along
// them, total energy. The Lax-Wendroff and Harten sweeps share it, so that
// their fluxes are one formula with one order of operations.
namespace aerostep {

struct EulerFlux {
    double f0, f1, f2, f3;
};

// G the adiabatic index, Gm1 = G - 1, Gm1Half = (G - 1)/2, T = (3 - G)/2.
[[gnu::always_inline]] inline EulerFlux FluxOf(double G, double Gm1, double Gm1Half, double T,
                                               double d, double m, double n, double e) {
    return {m, (T * m * m - Gm1Half * n * n) / d + Gm1 * e, m * n / d,
            (G * m * e - Gm1Half * m * (m * m + n * n) / d) / d};
}

}  // namespace aerostep
