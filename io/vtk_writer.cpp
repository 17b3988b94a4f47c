/*
 * Builds a complete VTK image file in memory as one string and passes it to WriteWholeFile.
 * VtkImageData first computes the cell arrays, then writes the XML that describes them with byte
 * offsets, then the raw blocks those offsets point to, so the description and the blocks must
 * follow the same order and sizes. VtkSeries keeps the list of instants written so far; its Add
 * writes the image before the collection that refers to it.
 */
#include "io/vtk_writer.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "solver/cell_quantities.h"
#include "solver/schlieren_field.h"

namespace aerostep::io {

namespace {

// vtkDataSetAttributes::HIDDENCELL: the cell is not shown.
constexpr unsigned char kHiddenCell = 32;

// The cell arrays in file order, with their component counts.
struct CellArray {
    const char* name;
    int components;
};
// The position in this table is the index into `values` in VtkImageData, which fills each array by
// a literal number: a new or moved entry needs the same change there.
constexpr CellArray kCellArrays[] = {{"density", 1},         {"velocity", 3}, {"pressure", 1},
                                     {"internal_energy", 1}, {"mach", 1},     {"enthalpy", 1},
                                     {"entropy", 1},         {"speed", 1},    {"schlieren", 1}};

void Append(std::string& out, const void* data, std::size_t size) {
    out.append(static_cast<const char*>(data), size);
}

// On a big-endian machine the bytes are reversed first: the lowest byte (k = 0) moves up by 56
// bits and so comes first in memory. Elsewhere the value is already in file order.
void AppendLittle64(std::string& out, std::uint64_t v) {
    if constexpr (std::endian::native == std::endian::big) {
        std::uint64_t r = 0;
        for (int k = 0; k < 8; ++k) r |= ((v >> (8 * k)) & 0xff) << (8 * (7 - k));
        v = r;
    }
    Append(out, &v, 8);
}

void FieldReal(std::string& out, const char* name, double v) {
    out += "      <DataArray type=\"Float64\" Name=\"";
    out += name;
    out += "\" NumberOfTuples=\"1\" format=\"ascii\">";
    AppendNumber(out, v);
    out += "</DataArray>\n";
}

void FieldInt(std::string& out, const char* name, int v) {
    out += "      <DataArray type=\"Int32\" Name=\"";
    out += name;
    out += "\" NumberOfTuples=\"1\" format=\"ascii\">" + std::to_string(v) + "</DataArray>\n";
}

// A string array in VTK's ASCII form: the bytes as numbers, then a 0.
void FieldString(std::string& out, const char* name, const std::string& text) {
    out += "      <DataArray type=\"String\" Name=\"";
    out += name;
    out += "\" NumberOfTuples=\"1\" format=\"ascii\">";
    // Without the cast a byte above 127 would come out negative where char is signed: 0xC3 must be
    // written as 195, not -61.
    for (const char c : text) out += std::to_string(static_cast<unsigned char>(c)) + " ";
    out += "0</DataArray>\n";
}

// Goes through the text once, so the ampersands it writes are not escaped again. The result fits
// an attribute in double quotes; a single quote is left as it is.
std::string XmlEscaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '"')
            out += "&quot;";
        else
            out += c;
    }
    return out;
}

}  // namespace

std::string VtkImageData(const RunSnapshot& s, double schlierenK) {
    // The interior runs from index 2 to XLast, hence XLast - 1 cells: XLast = 101 gives 100 cells,
    // 2 to 101. The sizes come from here and not from the parameters, whose Nx and Ny may differ
    // from the grid the field was made on.
    const int Nx = s.XLast - 1, Ny = s.YLast - 1;
    // Widened before multiplying, so that the product is not formed in int.
    const std::size_t cells = std::size_t(Nx) * std::size_t(Ny);
    const ParamValues& p = s.params;

    // The values, cell by cell in VTK's order (x fastest).
    std::array<std::vector<double>, std::size(kCellArrays)> values;
    for (std::size_t a = 0; a < values.size(); ++a)
        values[a].resize(cells * kCellArrays[a].components);
    std::vector<unsigned char> ghost(cells);
    const FlowField& f = s.field;
    const auto schlieren = std::make_unique<SchlierenArray>();
    CalcSchlieren(f.rho, f.extent, ChannelGridOf(s), schlierenK, *schlieren);
    std::size_t n = 0;
    for (int j = 0; j < Ny; ++j)
        for (int i = 0; i < Nx; ++i, ++n) {
            // `k` is the cell's place in the field's storage, `n` its place in the file. With Nx =
            // 100, i = 5 and j = 2 give n = 205, read from storage cell (7, 4).
            const int k = f.Idx(i + 2, j + 2);
            const CellValues c = CellQuantities(p.G, f.rho[k], f.rhoU[k], f.rhoV[k], f.energy[k]);
            values[0][n] = c.R;
            values[1][3 * n] = c.Ux;
            values[1][3 * n + 1] = c.Uy;
            values[1][3 * n + 2] = 0.0;
            values[2][n] = c.P;
            values[3][n] = c.E;
            values[4][n] = c.M;
            values[5][n] = c.H;
            values[6][n] = c.S;
            values[7][n] = c.U;
            values[8][n] = (*schlieren)[k];
            // A step cell still gets its values above, since the arrays need one for every cell;
            // the flag only hides it.
            ghost[n] = IsStepCell(s, i + 2, j + 2) ? kHiddenCell : 0;
        }

    std::string out =
        "<?xml version=\"1.0\"?>\n"
        "<VTKFile type=\"ImageData\" version=\"1.0\" byte_order=\"LittleEndian\" "
        "header_type=\"UInt64\">\n";
    // The extent counts points, not cells: Nx cells lie between points 0 and Nx. The z range 0 0
    // makes the image flat.
    const std::string extent = "0 " + std::to_string(Nx) + " 0 " + std::to_string(Ny) + " 0 0";
    out += "  <ImageData WholeExtent=\"" + extent + "\" Origin=\"0 0 0\" Spacing=\"";
    AppendNumber(out, s.Dx);
    out += ' ';
    AppendNumber(out, s.Dy);
    out += ' ';
    // The format wants three spacings; with a flat z extent this one moves no point.
    AppendNumber(out, s.Dy);
    out += "\">\n    <FieldData>\n";
    FieldReal(out, "CFL", p.CFL);
    FieldReal(out, "Lt", p.Lt);
    FieldInt(out, "Nout", p.Nout);
    FieldReal(out, "Lx", p.Lx);
    FieldReal(out, "Ly", p.Ly);
    FieldInt(out, "Nx", p.Nx);
    FieldInt(out, "Ny", p.Ny);
    FieldInt(out, "Mx", p.Mx);
    FieldInt(out, "My", p.My);
    FieldReal(out, "Uo", p.Uo);
    FieldReal(out, "Po", p.Po);
    FieldReal(out, "Ro", p.Ro);
    FieldReal(out, "G", p.G);
    FieldInt(out, "method", p.method);
    FieldReal(out, "ViscosityCoef", p.ViscosityCoef);
    FieldString(out, "scheme", MethodName(p.method));
    FieldInt(out, "Jt", s.Jt);
    FieldReal(out, "Time", s.Time);
    FieldReal(out, "dt", s.dt);
    // VTK's readers take the data's time from a field of this name.
    FieldReal(out, "TimeValue", s.Time);
    out += "    </FieldData>\n";
    out += "    <Piece Extent=\"" + extent + "\">\n      <PointData>\n      </PointData>\n";
    out += "      <CellData Scalars=\"density\" Vectors=\"velocity\">\n";
    // Offsets count from the byte after the underscore that opens the appended data. Each block
    // takes 8 bytes for its length plus its values: with 5000 cells density is at 0, velocity at
    // 40008 and pressure at 160016.
    std::uint64_t offset = 0;
    for (std::size_t a = 0; a < values.size(); ++a) {
        out += "        <DataArray type=\"Float64\" Name=\"";
        out += kCellArrays[a].name;
        out += "\" NumberOfComponents=\"" + std::to_string(kCellArrays[a].components) +
               "\" format=\"appended\" offset=\"" + std::to_string(offset) + "\"/>\n";
        offset += 8 + 8 * values[a].size();
    }
    out += "        <DataArray type=\"UInt8\" Name=\"vtkGhostType\" format=\"appended\" offset=\"" +
           std::to_string(offset) + "\"/>\n";
    out += "      </CellData>\n    </Piece>\n  </ImageData>\n";
    // The underscore marks the start of the raw data; anything added between it and the first
    // block would shift every offset.
    out += "  <AppendedData encoding=\"raw\">\n   _";
    // Each array: its size in bytes (UInt64), then its values.
    for (const std::vector<double>& v : values) {
        AppendLittle64(out, 8 * v.size());
        // Here the doubles in memory already have the file's byte order, so the array is copied
        // whole.
        if constexpr (std::endian::native == std::endian::little) {
            Append(out, v.data(), 8 * v.size());
        } else {
            for (double d : v) AppendLittle64(out, std::bit_cast<std::uint64_t>(d));
        }
    }
    AppendLittle64(out, ghost.size());
    Append(out, ghost.data(), ghost.size());
    out += "\n  </AppendedData>\n</VTKFile>\n";
    return out;
}

std::string WriteVtkFile(const std::string& path, const RunSnapshot& snapshot, Lang lang,
                         const std::string& name, double schlierenK) {
    return WriteWholeFile(path, VtkImageData(snapshot, schlierenK), lang, name);
}

VtkSeries::VtkSeries(std::string dir, Lang lang, double schlierenK)
    : m_dir(std::move(dir)), m_lang(lang), m_schlierenK(schlierenK) {}

std::string VtkSeries::CollectionPath() const {
    return m_dir + "/flow.pvd";
}

std::string VtkSeries::Add(const RunSnapshot& snapshot) {
    char name[48];
    // Padding to six digits keeps the names in step order when sorted as text, up to step 999999:
    // step 42 gives flow-Jt000042.vti. A longer number still fits the buffer.
    std::snprintf(name, sizeof name, "flow-Jt%06d.vti", snapshot.Jt);
    // A failure returns before the list changes, so the collection gains no entry for a file that
    // was not written.
    if (std::string e = WriteVtkFile(m_dir + "/" + name, snapshot, m_lang, name, m_schlierenK);
        !e.empty())
        return e;
    // The same instant written again (a redraw without a step) replaces its entry.
    if (!m_entries.empty() && m_entries.back().file == name)
        m_entries.back().time = snapshot.Time;
    else
        m_entries.push_back({snapshot.Time, name});
    std::string pvd =
        "<?xml version=\"1.0\"?>\n"
        "<VTKFile type=\"Collection\" version=\"0.1\" byte_order=\"LittleEndian\">\n"
        "  <Collection>\n";
    for (const Entry& e : m_entries) {
        pvd += "    <DataSet timestep=\"";
        AppendNumber(pvd, e.time);
        // The name is relative to the collection, so the directory can be moved as a whole.
        pvd += "\" group=\"\" part=\"0\" file=\"" + XmlEscaped(e.file) + "\"/>\n";
    }
    pvd += "  </Collection>\n</VTKFile>\n";
    // If this write fails the entry stays in the list, and the next successful Add includes it.
    return WriteWholeFile(CollectionPath(), pvd, m_lang, "flow.pvd");
}

}  // namespace aerostep::io
