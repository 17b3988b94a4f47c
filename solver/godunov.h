#pragma once

// Godunov's first-order sweeps with the exact Riemann solver on every face.
#include <array>
#include <memory>
#include <vector>

#include "solver/riemann.h"
#include "solver/sweep_frame.h"

namespace aerostep {

class GodunovSweeps {
  public:
    explicit GodunovSweeps(const SweepPlace& place);
    GodunovSweeps(const GodunovSweeps&) = delete;
    GodunovSweeps& operator=(const GodunovSweeps&) = delete;

    // Work arrays for `members` members of the team, for lines of up to
    // `lineCells` cells.
    void Size(int members, int lineCells);

    // The sweep along x (rows) or y (columns) of the blocks b, r the time
    // step over the cell size. Returns false, with the failure texts set,
    // when a face took 100 Newton steps or more: the lines before the first
    // such line advanced, it and those after unchanged. With `start` the
    // team run does its part too, as HartenSweeps' sweeps take it.
    bool Sweep(bool alongX, const SweepBlocks& b, const double& r, SweepStart* start = nullptr);

    // The state on the face between the left and the right state, with the
    // normal velocities. On giving up it writes its report into the fmt and
    // msg texts.
    RiemannResult Riemann(const RiemannGas& gas, double pL, double rhoL, double uL, double pR,
                          double rhoR, double uR);
    // The faces i = lo .. hi (0 <= lo, hi < the line's cells) of a line, face i
    // between cells i and i + 1 of the primitive arrays, each solved as
    // Riemann solves it, into out[i], in the arrays of `member`. A face that
    // gives up gets count 101 but no report. The faces iterate side by side,
    // which hides the latency of their chains of pow calls.
    void RiemannFaces(int member, const RiemannGas& gas, int lo, int hi, const double* p,
                      const double* rho, const double* u, RiemannResult* out) const;

  private:
    // One member's arrays for one line: primitive variables rho, u, v, p of
    // the cells (a row, or a column in its first entries), the four face
    // fluxes, the face solutions, Riemann's working state of the faces, the
    // sound speeds of the cells and the faces still iterating.
    struct alignas(64) Work {
        std::array<std::vector<double>, 4> W;
        std::array<std::vector<double>, 4> F;
        std::vector<RiemannResult> face;
        std::vector<RiemannFace> riemannFace;
        std::vector<double> riemannC;
        std::vector<int> riemannActive;
        void Size(int cells);
    };
    // Cells lo..hi of the contiguous line whose components start at q[c]
    // (element 0). Returns false, with the face and its Newton steps in the
    // line work's failure, when a face took 100 steps or more; the line is
    // then unchanged.
    template <bool kAlongX>
    bool Line(SweepFrame::LineWork& lw, const RiemannGas& gas, double r, double* const q[4], int lo,
              int hi) const;
    // The vacuum solution of a face set up by Riemann.
    RiemannResult Vacuum(const RiemannGas& gas, const RiemannFace& s) const;
    // Writes the report of a Riemann solution that gave up into fmt and msg.
    void ReportGiveUp(int count, double P, double p1, double rho1, double p2, double rho2, char t1,
                      char t2);
    // G as the parameters hold it now, with the constants of the last reset.
    RiemannGas Gas() const;

    SweepPlace m_place;
    std::vector<std::unique_ptr<Work>> m_work;
};

}  // namespace aerostep
