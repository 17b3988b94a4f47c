/*
 * Turns the problem parameters into a ready-to-run flow state. Reinitialise reads them, bounds the
 * grid, derives geometry and gas constants, resets the run counters, then sizes the field and
 * fills it with inflow. Cell access goes through the padded column layout of GridExtent, so
 * indices are valid only for the extent last given to Resize.
 */
#include "solver/flow_state.h"

namespace aerostep {

namespace {
int Clamp(int v, int lo, int hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}
}  // namespace

const char* MethodName(int method) {
    switch (method) {
        case Godunov:
            return "Метод Годунова";
        case LaxWendroff:
            return "Метод Лакса-Вендрова";
        case Harten:
            return "Метод Хартена";
        default:
            return "";
    }
}

FlowField::FlowField() {
    Resize(GridExtent::For(kMaxNx, kMaxNy));
}

void FlowField::Resize(const GridExtent& e) {
    if (e == extent && rho.size() == e.Cells()) return;
    extent = e;
    for (GridArray* a : {&rho, &rhoU, &rhoV, &energy}) {
        // Emptying first lets the old block go before the new one is allocated, and spares copying
        // values that no longer fit the layout.
        a->clear();
        a->shrink_to_fit();
        a->resize(e.Cells(), 0.0);
    }
}

CellState FlowField::At(int x, int y) const {
    const int i = extent.Idx(x, y);
    return {rho[i], rhoU[i], rhoV[i], energy[i]};
}

void FlowField::Set(int x, int y, const CellState& s) {
    const int i = extent.Idx(x, y);
    rho[i] = s.rho;
    rhoU[i] = s.rhoU;
    rhoV[i] = s.rhoV;
    energy[i] = s.energy;
}

GammaConstants GammaConstants::From(double G) {
    GammaConstants c;
    c.Gm1 = G - 1.0;
    c.Gm1Half = (G - 1.0) / 2.0;
    c.ThreeMinusGHalf = (3.0 - G) / 2.0;
    c.Gp1Half = (G + 1.0) / 2.0;
    c.Gp1Twice = 2.0 * (G + 1.0);
    c.Gm1Twice = 2.0 * (G - 1.0);
    c.Gm1Over2G = (G - 1.0) / (2.0 * G);
    c.Gm1OverGp1 = (G - 1.0) / (G + 1.0);
    c.ThreeGm1OverGp1 = (3.0 * G - 1.0) / (G + 1.0);
    c.GOverGm1 = G / (G - 1.0);
    c.InvGm1 = 1.0 / (G - 1.0);
    return c;
}

void FlowState::Reinitialise() {
    const double G = params.G, Po = params.Po, Ro = params.Ro, Uo = params.Uo;
    // The callers keep the grid within the bounds; clamping here only guards
    // the arrays against a value that slipped past them.
    int Nx = Clamp(params.Nx, 1, kMaxGridSide), Ny = Clamp(params.Ny, 1, kMaxGridSide);
    // Nx is kept and Ny gives way: 65536 x 65536 becomes 65536 x 1024. The step is clamped
    // afterwards, against the reduced Ny.
    if (!GridWithinBounds(Nx, Ny)) Ny = static_cast<int>(kMaxGridCells / Nx);
    const int Mx = Clamp(params.Mx, 0, Nx), My = Clamp(params.My, 0, Ny);

    gc = GammaConstants::From(G);

    // Internal energy per unit mass; the defaults give 1.786, hence a total energy of (4.5 +
    // 1.786) * 1.4 = 8.8.
    const double eIn = Po / ((G - 1.0) * Ro);
    Inflow = {Ro, Ro * Uo, 0.0, (0.5 * Uo * Uo + eIn) * Ro};

    // Ghosts take indices 0 and 1, so 240 interior columns are 2..241 and XMax is 243.
    XLast = Nx + 1;
    YLast = Ny + 1;
    XFront = Mx + 1;
    YTop = My + 1;
    XMax = Nx + 3;
    YMax = Ny + 3;
    Jt = 0;
    OutIndex = 1;
    OutLt = params.Lt;
    OutNout = params.Nout;
    Time = 0.0;

    Lx = params.Lx;
    Ly = params.Ly;
    Dx = Lx / Nx;
    Dy = Ly / Ny;
    Hmin = Dy <= Dx ? Dy : Dx;

    field.Resize(GridExtent::For(Nx, Ny));
    // Needed even when the grid is unchanged, since Resize then keeps the previous run's values.
    FillState(0, XMax, 0, YMax, Inflow);
}

void FlowState::FillState(int xLo, int xHi, int yLo, int yHi, const CellState& s) {
    for (int x = xLo; x <= xHi; ++x)
        for (int y = yLo; y <= yHi; ++y) field.Set(x, y, s);
}

}  // namespace aerostep
