#pragma once

#include "solver/flow_state.h"

namespace aerostep {

// Gas state on the face x/t = 0 of a Riemann problem, and the number of
// Newton steps it took: 1 to 100 after a normal solution, 0 in the vacuum
// case, 101 when the iteration gave up (the report is then in Data::m_msg).
struct RiemannResult {
    double P;    // pressure
    double rho;  // density
    double u;    // velocity normal to the face
    int count;   // Newton steps
};

// The adiabatic index as one solution sees it: G itself, read from the
// parameters at the moment, and the combinations fixed at the last
// re-initialisation (an edit of G mixes the two until the next Reset).
struct RiemannGas {
    double G;
    GammaConstants gc;
};

// Wave function of one side for a trial star pressure, and its derivative.
struct WaveValue {
    double f;
    double df;
};

// A primitive state (pressure, density, velocity).
struct PrimitiveState {
    double P;
    double rho;
    double u;
};

// Working state of one face while Riemann solves it: the working frame, the
// sound speeds and the Newton iterate.
struct RiemannFace {
    double p1, rho1, u1, p2, rho2, u2;  // working frame, p1 <= p2
    double c1, c2;                      // sound speeds of the two sides
    double P;                           // current iterate
    double Pin;                         // trial pressure of the last Newton step
    double f2in;                        // f2(Pin)
    int count;                          // Newton steps so far; 0 after a vacuum
    bool mirror;                        // pR < pL: sides exchanged, velocities negated
    bool sane;    // pressures, densities, velocities in the range of the bounds
    char t1, t2;  // wave types 'S' or 'R'
};

// Wave function of side K (pressure pK, density rhoK) at the trial star
// pressure P, and its derivative.
WaveValue WaveFunction(const RiemannGas& gas, double P, double pK, double rhoK);
// State on x/t = 0 inside a rarefaction fan that faces right; uPrime is the
// side's velocity in that orientation.
PrimitiveState FanState(const RiemannGas& gas, double pK, double rhoK, double uPrime);

}  // namespace aerostep
