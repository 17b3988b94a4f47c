// Harten's second-order TVD sweeps in modified-flux form: Roe averages and
// the right eigenvectors of the Roe matrix on every face, minmod limiting of
// the characteristic wave strengths, and the entropy fix Q(z) = z^2 + 1/4 for
// every wave.
//
// Each line is copied into the workspace first; every later step reads the
// copy, so the in-place update of the line cannot disturb it. Along its own
// direction a line reads two cells beyond the range on each side.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "solver/data.h"
#include "solver/harten_workspace.h"

namespace aerostep {

namespace {

HartenWorkspace g_harten;

// Components of the conserved state: rho, mx, my, E.
constexpr int kRho = 0, kMx = 1, kMy = 2, kE = 3;

// A face whose averaged state has no real sound speed.
struct BadFace {
    int i;
    double O;
};

// Advances cells first..last of one line in place. Cell n of component c is
// Q[c][n * stride]. CN is the component of the momentum normal to the faces,
// CT the tangential one. Returns false, with the first failing face in
// `bad`, when O <= 0 on a face; the line is then left unchanged.
template <int CN, int CT>
bool HartenLine(HartenWorkspace& w, double G, const GammaConstants& k, double r, double* const Q[4],
                int stride, int first, int last, BadFace& bad) {
    const double Gm1 = k.Gm1, Gm1Half = k.Gm1Half, T = k.ThreeMinusGHalf;
    const double* const rho = w.q[kRho].data();
    const double* const mn = w.q[CN].data();
    const double* const mt = w.q[CT].data();
    const double* const E = w.q[kE].data();

    // 1. Copy of the line, and the cell values the faces share.
    for (int c = 0; c < 4; ++c)
        for (int n = first - 2; n <= last + 2; ++n) w.q[c][n] = Q[c][n * stride];
    for (int n = first - 2; n <= last + 2; ++n) {
        const double un = mn[n] / rho[n], ut = mt[n] / rho[n];
        const double ux = CN == kMx ? un : ut, uy = CN == kMx ? ut : un;
        w.un[n] = un;
        w.ut[n] = ut;
        w.e[n] = E[n] / rho[n];
        w.q2[n] = ux * ux + uy * uy;
    }

    // 2. Roe averages, wave strengths, eigenvectors and Courant numbers of
    // faces first - 2 .. last + 1. O is tested after the loop; faces after a
    // failing one are computed but never used.
    for (int i = first - 2; i <= last + 1; ++i) {
        const double R = std::sqrt(rho[i + 1] / rho[i]);
        const double R1 = 1 + R;
        const double un = (w.un[i] + R * w.un[i + 1]) / R1;
        const double ut = (w.ut[i] + R * w.ut[i + 1]) / R1;
        const double H =
            (G * (w.e[i] + R * w.e[i + 1]) - Gm1Half * (w.q2[i] + R * w.q2[i + 1])) / R1;
        const double ux = CN == kMx ? un : ut, uy = CN == kMx ? ut : un;
        const double qh = (ux * ux + uy * uy) / 2;
        const double O = Gm1 * (H - qh);
        w.O[i] = O;
        const double c = std::sqrt(O);

        const double dRho = rho[i + 1] - rho[i];
        const double dMn = mn[i + 1] - mn[i];
        const double dMt = mt[i + 1] - mt[i];
        const double dE = E[i + 1] - E[i];
        const double a = (dMn - un * dRho) / c;
        const double b = Gm1 / O * (dE + qh * dRho - un * dMn - ut * dMt);
        w.alpha[0][i] = (b - a) / 2;
        w.alpha[1][i] = dRho - b;
        w.alpha[2][i] = (a + b) / 2;
        w.alpha[3][i] = dMt - ut * dRho;

        // Families: 1 un - c, 2 entropy, 3 un + c, 4 shear. The density row
        // is the preset constant.
        w.R[CN][0][i] = un - c;
        w.R[CN][1][i] = un;
        w.R[CN][2][i] = un + c;
        w.R[CN][3][i] = 0;
        w.R[CT][0][i] = ut;
        w.R[CT][1][i] = ut;
        w.R[CT][2][i] = ut;
        w.R[CT][3][i] = 1;
        w.R[kE][0][i] = H - un * c;
        w.R[kE][1][i] = qh;
        w.R[kE][2][i] = H + un * c;
        w.R[kE][3][i] = ut;

        w.nu[0][i] = (un - c) * r;
        w.nu[1][i] = un * r;
        w.nu[2][i] = (un + c) * r;
        w.nu[3][i] = un * r;
    }
    for (int i = first - 2; i <= last + 1; ++i) {
        if (w.O[i] <= 0) {
            bad = {i, w.O[i]};
            return false;
        }
    }

    for (int f = 0; f < 4; ++f) {
        const double* const al = w.alpha[f].data();
        const double* const nu = w.nu[f].data();
        double* const g = w.g[f].data();
        double* const phi = w.phi[f].data();
        // 3. Minmod of the strengths on the two faces of cells first - 1 .. last + 1
        // (a zero strength counts as negative).
        for (int i = first - 1; i <= last + 1; ++i) {
            const double s = al[i] > 0 ? 1.0 : -1.0;
            g[i] = s * std::max(0.0, std::min(std::fabs(al[i]), s * al[i - 1]));
        }
        // 4. Phi of faces first - 1 .. last, with Q(z) = z^2 + 1/4 and
        // (Q(nu) - nu^2)/2 = 1/8. gt = (g_i+1 - g_i)/alpha where |alpha| > 0,
        // else 0, is formed in phi in three plain loops that vectorise: the
        // division for every face (by 1 where alpha is not used), the choice,
        // and Phi.
        for (int i = first - 1; i <= last; ++i) {
            const double a = al[i];
            const double den = a > 0 || a < 0 ? a : 1.0;
            phi[i] = (g[i + 1] - g[i]) / den;
        }
        for (int i = first - 1; i <= last; ++i) {
            const double q = phi[i];
            phi[i] = std::fabs(al[i]) > 0 ? q : 0.0;
        }
        for (int i = first - 1; i <= last; ++i) {
            const double z = nu[i] + phi[i] / 8;
            phi[i] = (g[i] + g[i + 1]) / 8 - al[i] * (z * z + 0.25);
        }
    }

    // 5. Physical fluxes along the sweep of cells first - 1 .. last + 1.
    for (int n = first - 1; n <= last + 1; ++n) {
        const double d = rho[n], m = mn[n], t = mt[n], en = E[n];
        w.F[kRho][n] = m;
        w.F[CN][n] = (T * m * m - Gm1Half * t * t) / d + Gm1 * en;
        w.F[CT][n] = m * t / d;
        w.F[kE][n] = (G * m * en - Gm1Half * m * (m * m + t * t) / d) / d;
    }

    // 6. Dissipation of faces first - 1 .. last, into the storage of g.
    for (int c = 0; c < 4; ++c) {
        double* const D = w.g[c].data();
        for (int i = first - 1; i <= last; ++i) {
            double sum = 0.0;
            for (int f = 0; f < 4; ++f) sum += w.R[c][f][i] * w.phi[f][i];
            D[i] = sum;
        }
    }

    // 7. Conservative update of cells first .. last.
    for (int c = 0; c < 4; ++c) {
        const double* const q = w.q[c].data();
        const double* const F = w.F[c].data();
        const double* const D = w.g[c].data();
        double* const out = Q[c];
        for (int n = first; n <= last; ++n)
            out[n * stride] = q[n] - 0.5 * (r * (F[n + 1] - F[n - 1]) + D[n] - D[n - 1]);
    }
    return true;
}

}  // namespace

HartenWorkspace::HartenWorkspace() {
    for (int n = 0; n < kColumns; ++n) {
        R[kRho][0][n] = 1;
        R[kRho][1][n] = 1;
        R[kRho][2][n] = 1;
        R[kRho][3][n] = 0;
    }
}

HartenWorkspace& HartenWork() {
    return g_harten;
}

bool Data::HarX(int xLo, int xHi, int yLo, int yHi) {
    FlowField& f = m_state.field;
    const double G = m_state.params.G;
    for (int y = yLo; y <= yHi; ++y) {
        double* const Q[4] = {f.rho.data() + y, f.rhoU.data() + y, f.rhoV.data() + y,
                              f.energy.data() + y};
        BadFace bad{};
        if (!HartenLine<kMx, kMy>(g_harten, G, m_state.gc, m_dtdx, Q, kRows, xLo, xHi, bad)) {
            char text[512];
            std::snprintf(text, sizeof text,
                          "Ошибка в HarX: попытка вычислить квадратный корень из отрицательного "
                          "числа:\nJt=%i x=%i y=%i O=%g (O<=0)\n\nВозможно следует уменьшить "
                          "параметр Куранта, Фридрихса и Леви (CFL)",
                          m_state.Jt.load(), bad.i, y, bad.O);
            m_fmt = text;
            SetFailure(m_fmt);
            return false;
        }
    }
    return true;
}

bool Data::HarY(int xLo, int xHi, int yLo, int yHi) {
    FlowField& f = m_state.field;
    const double G = m_state.params.G;
    for (int x = xLo; x <= xHi; ++x) {
        const int base = Idx(x, 0);
        double* const Q[4] = {f.rho.data() + base, f.rhoU.data() + base, f.rhoV.data() + base,
                              f.energy.data() + base};
        BadFace bad{};
        if (!HartenLine<kMy, kMx>(g_harten, G, m_state.gc, m_dtdy, Q, 1, yLo, yHi, bad)) {
            char text[512];
            std::snprintf(text, sizeof text,
                          "Ошибка в HarY: попытка вычислить квадратный корень из отрицательного "
                          "числа:\nJt=%i x=%i y=%i O=%g (O<=0)\n\nВозможно следует уменьшить "
                          "параметр Куранта, Фридрихса и Леви (CFL)",
                          m_state.Jt.load(), x, bad.i, bad.O);
            m_fmt = text;
            SetFailure(m_fmt);
            return false;
        }
    }
    return true;
}

}  // namespace aerostep
