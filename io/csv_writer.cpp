/*
 * Builds the CSV text of a run snapshot in memory, one row per interior cell, with the schlieren
 * field computed once before the loop and the other quantities derived cell by cell, and hands the
 * whole text to WriteWholeFile.
 */
#include "io/csv_writer.h"

#include <memory>

#include "solver/cell_quantities.h"
#include "solver/schlieren_field.h"

namespace aerostep::io {

std::string CsvTable(const RunSnapshot& s, double schlierenK) {
    std::string out =
        "x,y,density,ux,uy,pressure,internal_energy,mach,enthalpy,entropy,speed,schlieren,solid\n";
    const int Nx = s.XLast - 1, Ny = s.YLast - 1;
    out.reserve(out.size() + std::size_t(Nx) * std::size_t(Ny) * (12 * 24 + 2));
    const double G = s.params.G;
    const FlowField& f = s.field;
    const auto schlieren = std::make_unique<SchlierenArray>();
    CalcSchlieren(f.rho, f.extent, ChannelGridOf(s), schlierenK, *schlieren);
    for (int i = 0; i < Nx; ++i)
        for (int j = 0; j < Ny; ++j) {
            // Interior cells start at array index 2: i = 0, j = 0 reads array cell (2, 2), and its
            // centre is written as (0.5*Dx, 0.5*Dy).
            const int k = f.Idx(i + 2, j + 2);
            const CellValues c = CellQuantities(G, f.rho[k], f.rhoU[k], f.rhoV[k], f.energy[k]);
            const double row[] = {
                (i + 0.5) * s.Dx, (j + 0.5) * s.Dy, c.R, c.Ux, c.Uy, c.P, c.E, c.M, c.H, c.S, c.U,
                (*schlieren)[k]};
            for (double v : row) {
                AppendNumber(out, v);
                out += ',';
            }
            // XFront and YTop are compared as array indices, so i and j are shifted by 2 here too.
            const bool solid = i + 2 > s.XFront && j + 2 <= s.YTop;
            out += solid ? "1\n" : "0\n";
        }
    return out;
}

std::string WriteCsvFile(const std::string& path, const RunSnapshot& snapshot, Lang lang,
                         const std::string& name, double schlierenK) {
    return WriteWholeFile(path, CsvTable(snapshot, schlierenK), lang, name);
}

}  // namespace aerostep::io
