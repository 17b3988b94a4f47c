#pragma once

// VTK XML image data (.vti) of the interior cells, for ParaView and VisIt.
//
// One cell per interior cell of the grid of the last reset: WholeExtent
// 0 Nx 0 Ny 0 0, origin 0, spacing Dx Dy. Cell arrays (Float64, raw appended
// little-endian): density, velocity (3 components, z = 0), pressure,
// internal_energy, mach, enthalpy, entropy, speed, computed by CellQuantities
// as the pictures are, and schlieren (CalcSchlieren with the given k; 1 on
// the step's cells); vtkGhostType (UInt8) with HIDDENCELL (32) on the step's
// solid cells. Field data: the 15 parameters under their FlowParams names,
// scheme (its name as a string), Jt, Time, dt and TimeValue (= Time).
#include <string>
#include <vector>

#include "io/io_text.h"
#include "solver/run_snapshot.h"
#include "solver/schlieren_field.h"

namespace aerostep::io {

// Writes one .vti file atomically. Returns "" or a one-line error naming it.
std::string WriteVtkFile(const std::string& path, const RunSnapshot& snapshot,
                         Lang lang = Lang::English, const std::string& name = {},
                         double schlierenK = kDefaultSchlierenK);

// The file's contents.
std::string VtkImageData(const RunSnapshot& snapshot, double schlierenK = kDefaultSchlierenK);

// A time series in one directory: flow-Jt<Jt>.vti for each instant and the
// collection flow.pvd listing them with their Time, rewritten (atomically)
// after every file so that it always names complete files.
class VtkSeries {
  public:
    explicit VtkSeries(std::string dir, Lang lang = Lang::English,
                       double schlierenK = kDefaultSchlierenK);
    // Writes the snapshot's file and the updated collection. Returns "" or an
    // error naming the file by its name inside the directory.
    std::string Add(const RunSnapshot& snapshot);
    const std::string& Dir() const { return m_dir; }
    std::string CollectionPath() const;

  private:
    struct Entry {
        double time;
        std::string file;  // name inside the directory
    };
    std::string m_dir;
    Lang m_lang;
    double m_schlierenK;
    std::vector<Entry> m_entries;
};

}  // namespace aerostep::io
