#pragma once

#include <atomic>

namespace aerostep {

// Numerical scheme; any value other than these three makes the sweeps do nothing.
enum SolverMethod : int { Godunov = 0, LaxWendroff = 1, Harten = 2 };

// The problem parameters. The dialog writes the fields while the solver thread
// reads them, so every field is atomic; each is read whole where it is needed.
struct FlowParams {
    std::atomic<double> CFL{0.8};  // Courant number of the time step
    std::atomic<double> Lt{4.0};   // process time after which the run pauses
    std::atomic<int> Nout{80};     // number of output instants in (0, Lt]
    std::atomic<double> Lx{3.0};   // channel length
    std::atomic<double> Ly{1.0};   // channel height
    std::atomic<int> Nx{240};      // cells along Lx
    std::atomic<int> Ny{80};       // cells along Ly
    std::atomic<int> Mx{48};       // cells between the inlet and the step's front face
    std::atomic<int> My{16};       // step height in cells
    std::atomic<double> Uo{3.0};   // inflow velocity along x
    std::atomic<double> Po{1.0};   // inflow pressure
    std::atomic<double> Ro{1.4};   // inflow density
    std::atomic<double> G{1.4};    // adiabatic index
    std::atomic<int> method{LaxWendroff};
    std::atomic<double> ViscosityCoef{1.0};  // factor of the Lax-Wendroff artificial viscosity
};

// Caption text of a method ("Метод ..."), empty for an unknown value.
const char* MethodName(int method);

}  // namespace aerostep
