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

}  // namespace aerostep
