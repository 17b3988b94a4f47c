#pragma once

// CSV of the interior cells, for spreadsheets and pandas: the header row
//   x,y,density,ux,uy,pressure,internal_energy,mach,enthalpy,entropy,speed,schlieren,solid
// then one row per interior cell, columns outer (x = 2 .. Nx + 1 of the
// array, left to right), rows inner (bottom to top). x and y are the cell's
// centre, (i + 0.5)*Dx and (j + 0.5)*Dy for interior cell i, j counted from
// 0; every number as "%.17g" writes it in the "C" locale, so it reads back to
// the same double. The step's solid cells are included with the values they
// hold, which are no flow: solid is 1 for them (i >= Mx and j < My of the
// last reset's grid), 0 for the fluid cells; their schlieren is 1 (it is
// computed over the fluid cells, see CalcSchlieren).
#include <string>

#include "io/io_text.h"
#include "solver/run_snapshot.h"
#include "solver/schlieren_field.h"

namespace aerostep::io {

// Writes the file atomically. Returns "" or a one-line error naming it.
std::string WriteCsvFile(const std::string& path, const RunSnapshot& snapshot,
                         Lang lang = Lang::English, const std::string& name = {},
                         double schlierenK = kDefaultSchlierenK);

std::string CsvTable(const RunSnapshot& snapshot, double schlierenK = kDefaultSchlierenK);

}  // namespace aerostep::io
