/*
 * Turns a run snapshot into a file of a short text header followed by binary 8-byte values, and
 * back. Saving goes through CheckSnapshot, then RunFileBytes, then WriteWholeFile; loading goes
 * through ReadRunFile, which fetches the bytes, and ParseRunFile, which judges them. Both
 * directions widen the numbers into Scalars and pass them through CheckScalars and CheckField, so
 * what is refused on loading is also refused on saving. The write order in RunFileBytes and the
 * read order in ParseRunFile are the format itself and must change together, along with kScalars.
 * Functions that can fail return an error text, with an empty string meaning success.
 */
#include "io/run_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace aerostep::io {

namespace {

// Values before the arrays: 15 parameters, 4 grid, 3 steps, 2 channel sizes,
// 4 inflow, 11 gas constants, 4 counters.
constexpr std::size_t kScalars = 15 + 4 + 3 + 2 + 4 + 11 + 4;
// The most cells (ghosts included) of a grid within GridWithinBounds: the
// longest side with the shortest the cell bound leaves it.
constexpr std::size_t kMaxArrayCells =
    std::size_t{kMaxGridCells} + 4 * (std::size_t{kMaxGridSide} + kMaxGridCells / kMaxGridSide) +
    16;
// Eight bytes per value, with four arrays (rho, rhoU, rhoV, energy) after the scalars. ReadRunFile
// uses this bound to refuse an oversized file before allocating a buffer for it.
constexpr std::size_t kMaxPayload = 8 * (kScalars + 4 * kMaxArrayCells);
// The payload of format 1, whose grid kept within the dialog's limits.
constexpr std::size_t kMaxPayloadFormat1 =
    8 * (kScalars + 4 * std::size_t{kMaxNx + 4} * std::size_t{kMaxNy + 4});
// The three header lines at their longest, and a little more.
constexpr std::size_t kMaxHeader = 128;

// The exact payload size of a grid: each side gains 4 ghost cells. A 10 x 5 grid has 14 * 9 = 126
// cells per array, so 8 * (43 + 4 * 126) = 4376 bytes. Both sides must already be bounded, or the
// additions in int could overflow.
std::size_t PayloadSize(int Nx, int Ny) {
    return 8 * (kScalars + 4 * std::size_t(Nx + 4) * std::size_t(Ny + 4));
}

// Swapping bytes is its own inverse, so Writer and Reader share this one function, and files move
// between machines of either byte order.
std::uint64_t ToLittle(std::uint64_t v) {
    if constexpr (std::endian::native == std::endian::big) {
        std::uint64_t r = 0;
        // Byte k counted from the low end goes to place 7 - k: the lowest byte moves up by 56
        // bits, the highest comes down to bit 0.
        for (int k = 0; k < 8; ++k) r |= ((v >> (8 * k)) & 0xff) << (8 * (7 - k));
        return r;
    }
    return v;
}

// Appends values to a string it only refers to, so the string must outlive it. There are no tags
// or separators between values: the order of the calls is all that tells them apart.
class Writer {
  public:
    explicit Writer(std::string& out) : m_out(out) {}
    void Bits(std::uint64_t v) {
        v = ToLittle(v);
        char b[8];
        std::memcpy(b, &v, 8);
        m_out.append(b, 8);
    }
    void Real(double v) { Bits(std::bit_cast<std::uint64_t>(v)); }
    // Widened through int64 first, so that a negative value keeps its sign: -1 is stored as 64 one
    // bits and Reader::Int gives -1 again.
    void Int(int v) { Bits(static_cast<std::uint64_t>(static_cast<std::int64_t>(v))); }

  private:
    std::string& m_out;
};

// Reads the values one after another; past the end it gives zeros (the
// payload's size is checked before, so it never gets there).
class Reader {
  public:
    Reader(const char* data, std::size_t size) : m_data(data), m_size(size) {}
    std::uint64_t Bits() {
        std::uint64_t v = 0;
        // m_at never passes m_size, so the unsigned difference cannot wrap around. memcpy is used
        // because the payload starts right after the header text, at an address that need not be
        // aligned for a 64-bit read.
        if (m_size - m_at >= 8) std::memcpy(&v, m_data + m_at, 8);
        // A tail shorter than 8 bytes is skipped whole, so later calls give zeros as well.
        m_at = m_size - m_at >= 8 ? m_at + 8 : m_size;
        return ToLittle(v);
    }
    double Real() { return std::bit_cast<double>(Bits()); }
    std::int64_t Int() { return static_cast<std::int64_t>(Bits()); }

  private:
    const char* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

// The parameters, grid and counters as the payload holds them: integers as
// int64, range-checked before they become ints.
struct Scalars {
    // While a file is being parsed only the real members of p are filled; its integers wait in the
    // int64 members below and are copied into p after the checks. CheckScalars therefore takes
    // integers from those members, not from p.
    ParamValues p;
    std::int64_t Nout, Nx, Ny, Mx, My, method;
    // The grid the arrays were made for, kept apart from Nx, Ny, Mx and My of the parameters. The
    // two sets are checked separately and nothing demands that they agree.
    std::int64_t gridNx, gridNy, gridMx, gridMy;
    double Dx, Dy, Hmin, gridLx, gridLy;
    CellState Inflow;
    GammaConstants gc;
    std::int64_t Jt, OutIndex;
    double Time, dt;
};

// Where one check failed: the value's name and what is wrong with it.
std::string Bad(Lang lang, const char* name, const char* en, const char* ru) {
    return std::string(name) + ": " + Say(lang, en, ru);
}

// Catches both NaN and the infinities; an empty result means the value passed.
std::string CheckReal(Lang lang, const char* name, double v) {
    return std::isfinite(v) ? std::string()
                            : Bad(lang, name, "not a finite number", "не конечное число");
}

// Both limits are allowed values. With Nx = 50, an Mx of 51 gives "Mx: out of range (51 not in 0
// ... 50)".
std::string CheckRange(Lang lang, const char* name, std::int64_t v, std::int64_t lo,
                       std::int64_t hi) {
    if (v >= lo && v <= hi) return {};
    return std::string(name) + ": " + Say(lang, "out of range (", "вне допустимых пределов (") +
           std::to_string(v) + Say(lang, " not in ", " не в ") + std::to_string(lo) + " ... " +
           std::to_string(hi) + ")";
}

// The checks of CheckSnapshot, on the values as the file holds them.
std::string CheckScalars(const Scalars& s, Lang lang) {
    const ParamValues& p = s.p;
    const struct {
        const char* name;
        double v;
    } reals[] = {{"CFL", p.CFL},
                 {"Lt", p.Lt},
                 {"Lx", p.Lx},
                 {"Ly", p.Ly},
                 {"Uo", p.Uo},
                 {"Po", p.Po},
                 {"Ro", p.Ro},
                 {"G", p.G},
                 {"ViscosityCoef", p.ViscosityCoef},
                 {"Dx", s.Dx},
                 {"Dy", s.Dy},
                 {"Hmin", s.Hmin},
                 {"grid Lx", s.gridLx},
                 {"grid Ly", s.gridLy},
                 {"Time", s.Time},
                 {"dt", s.dt}};
    // Finiteness comes first, so the comparisons further down work on ordinary numbers and a NaN
    // is reported as such, not as "negative".
    for (const auto& r : reals)
        if (std::string e = CheckReal(lang, r.name, r.v); !e.empty()) return e;
    const double inflow[] = {s.Inflow.rho, s.Inflow.rhoU, s.Inflow.rhoV, s.Inflow.energy};
    for (double v : inflow)
        if (std::string e = CheckReal(lang, "inflow state", v); !e.empty()) return e;
    const double gas[] = {s.gc.Gm1,       s.gc.Gm1Half,    s.gc.ThreeMinusGHalf,
                          s.gc.Gp1Half,   s.gc.Gp1Twice,   s.gc.Gm1Twice,
                          s.gc.Gm1Over2G, s.gc.Gm1OverGp1, s.gc.ThreeGm1OverGp1,
                          s.gc.GOverGm1,  s.gc.InvGm1};
    for (double v : gas)
        if (std::string e = CheckReal(lang, "gas constants", v); !e.empty()) return e;

    // The limits of the parameters dialog, and the grid's bounds.
    const struct {
        const char* name;
        std::int64_t v, lo, hi;
    } ints[] = {
        {"Nout", s.Nout, 2, INT32_MAX},
        {"Nx", s.Nx, 1, kMaxGridSide},
        {"Ny", s.Ny, 1, kMaxGridSide},
        {"Mx", s.Mx, 0, s.Nx},
        {"My", s.My, 0, s.Ny},
        {"method", s.method, Godunov, Harten},
        {"grid Nx", s.gridNx, 1, kMaxGridSide},
        {"grid Ny", s.gridNy, 1, kMaxGridSide},
        {"grid Mx", s.gridMx, 0, s.gridNx},
        {"grid My", s.gridMy, 0, s.gridNy},
        {"Jt", s.Jt, 0, kMaxJt},
        {"OutIndex", s.OutIndex, 1, INT32_MAX},
    };
    // The rows are tried in order and the first failure is returned. That is why Nx stands before
    // Mx: by the time Nx serves as the upper limit of Mx it has passed its own check.
    for (const auto& i : ints)
        if (std::string e = CheckRange(lang, i.name, i.v, i.lo, i.hi); !e.empty()) return e;
    // Two sides can each be within kMaxGridSide and still make too many cells together, so the
    // pair is tested once the single sides have passed.
    if (!GridWithinBounds(s.Nx, s.Ny))
        return Bad(lang, "Nx x Ny", "more cells than a grid may have",
                   "больше ячеек, чем допустимо для сетки");
    if (!GridWithinBounds(s.gridNx, s.gridNy))
        return Bad(lang, "grid Nx x Ny", "more cells than a grid may have",
                   "больше ячеек, чем допустимо для сетки");
    // CFL, Lt, Time and dt may be zero; the lengths and cell sizes may not.
    if (!(p.CFL >= 0)) return Bad(lang, "CFL", "negative", "меньше 0");
    if (!(p.Lt >= 0)) return Bad(lang, "Lt", "negative", "меньше 0");
    if (!(p.Lx > 0)) return Bad(lang, "Lx", "not greater than 0", "не больше 0");
    if (!(p.Ly > 0)) return Bad(lang, "Ly", "not greater than 0", "не больше 0");
    if (!(s.gridLx > 0)) return Bad(lang, "grid Lx", "not greater than 0", "не больше 0");
    if (!(s.gridLy > 0)) return Bad(lang, "grid Ly", "not greater than 0", "не больше 0");
    if (!(s.Dx > 0)) return Bad(lang, "Dx", "not greater than 0", "не больше 0");
    if (!(s.Dy > 0)) return Bad(lang, "Dy", "not greater than 0", "не больше 0");
    // Compared without a tolerance. The reals are stored bit for bit, so an Hmin that equals the
    // smaller step when saved still equals it when loaded: Dx = 0.1 and Dy = 0.05 need exactly
    // that 0.05.
    if (s.Hmin != (s.Dy <= s.Dx ? s.Dy : s.Dx))
        return Bad(lang, "Hmin", "not the smaller of Dx and Dy", "не равно меньшему из Dx и Dy");
    if (!(s.Time >= 0)) return Bad(lang, "Time", "negative", "меньше 0");
    if (!(s.dt >= 0)) return Bad(lang, "dt", "negative", "меньше 0");
    return {};
}

// Brings a snapshot in memory into the form a file is parsed into, so that CheckScalars serves
// both.
Scalars ScalarsOf(const RunSnapshot& r) {
    Scalars s{};
    s.p = r.params;
    s.Nout = r.params.Nout;
    s.Nx = r.params.Nx;
    s.Ny = r.params.Ny;
    s.Mx = r.params.Mx;
    s.My = r.params.My;
    s.method = r.params.method;
    // The snapshot keeps indices, the file keeps counts: XLast = 101 is stored as 100 cells.
    // ParseRunFile adds the 1 back.
    s.gridNx = r.XLast - 1;
    s.gridNy = r.YLast - 1;
    s.gridMx = r.XFront - 1;
    s.gridMy = r.YTop - 1;
    s.Dx = r.Dx;
    s.Dy = r.Dy;
    s.Hmin = r.Hmin;
    s.gridLx = r.Lx;
    s.gridLy = r.Ly;
    s.Inflow = r.Inflow;
    s.gc = r.gc;
    s.Jt = r.Jt;
    s.OutIndex = r.OutIndex;
    s.Time = r.Time;
    s.dt = r.dt;
    return s;
}

// The first non-finite value of the arrays' cells 0..xMax x 0..yMax, as text.
std::string CheckField(const FlowField& f, int xMax, int yMax, Lang lang) {
    // xMax and yMax are the last indices, not counts, so they must lie below the extent. Tested
    // before the loops, which index the arrays without bounds checks.
    if (xMax >= f.extent.columns || yMax >= f.extent.rows || f.rho.size() != f.extent.Cells())
        return Say(lang, "the arrays do not hold the grid", "массивы не соответствуют сетке");
    const double* const q[4] = {f.rho.data(), f.rhoU.data(), f.rhoV.data(), f.energy.data()};
    const char* const names[4] = {"rho", "rhoU", "rhoV", "energy"};
    for (int c = 0; c < 4; ++c)
        for (int x = 0; x <= xMax; ++x)
            for (int y = 0; y <= yMax; ++y)
                if (!std::isfinite(q[c][f.Idx(x, y)]))
                    return std::string(names[c]) + "(" + std::to_string(x) + ", " +
                           std::to_string(y) +
                           "): " + Say(lang, "not a finite number", "не конечное число");
    return {};
}

// Only the low four bits count, so the caller can pass a shifted number without masking it.
char Hex(unsigned v) {
    return "0123456789abcdef"[v & 15];
}

// A whole number of decimal digits at text[pos..], up to `stop`; false when
// there is none or it overflows.
bool Digits(const std::string& text, std::size_t& pos, char stop, std::uint64_t& out) {
    // Kept to count the digits. After a failure pos may stand in the middle of the number; the
    // callers give up then and do not use it again.
    const std::size_t first = pos;
    out = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        // Eighteen digits are accepted and a nineteenth is refused, leading zeros included. The
        // largest result, 10^18 - 1, fits 64 bits, so the multiplication cannot overflow.
        if (pos - first >= 18) return false;
        out = out * 10 + static_cast<unsigned>(text[pos] - '0');
        ++pos;
    }
    // The stop character must really be there: a number that runs to the end of the text is
    // refused, since more digits may have been cut off.
    if (pos == first || pos >= text.size() || text[pos] != stop) return false;
    ++pos;
    return true;
}

// Moves pos past lit only on a match. pos may equal the text's size, which simply fails to match,
// but must not exceed it, or compare throws.
bool Literal(const std::string& text, std::size_t& pos, const char* lit) {
    const std::size_t n = std::strlen(lit);
    if (text.compare(pos, n, lit) != 0) return false;
    pos += n;
    return true;
}

}  // namespace

// 64-bit FNV-1a: the byte is mixed in before the multiplication, and the product wraps modulo 2^64
// by design. Empty input gives the starting constant. Changing the constants or the order of the
// two steps would make existing files fail their checksum.
std::uint64_t Fnv1a64(const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    std::uint64_t h = 14695981039346656037ull;
    for (std::size_t k = 0; k < size; ++k) {
        h ^= p[k];
        h *= 1099511628211ull;
    }
    return h;
}

// The scalars go first: they bound XLast and YLast before 2 is added to them and before the arrays
// are walked. With XLast = 101, XMax must be 103, that is 104 columns from 0, or 100 cells and 4
// ghosts.
std::string CheckSnapshot(const RunSnapshot& r, Lang lang) {
    const Scalars s = ScalarsOf(r);
    if (std::string e = CheckScalars(s, lang); !e.empty()) return e;
    if (r.XMax != r.XLast + 2 || r.YMax != r.YLast + 2)
        return Say(lang, "the grid's ghost layers do not match it",
                   "слои фиктивных ячеек не соответствуют сетке");
    return CheckField(r.field, r.XMax, r.YMax, lang);
}

// A snapshot that fails its checks is refused before anything is written. The name, when given,
// replaces the path in that message.
std::string WriteRunFile(const std::string& path, const RunSnapshot& r, Lang lang,
                         const std::string& name) {
    if (std::string e = CheckSnapshot(r, lang); !e.empty())
        return WriteError(
            lang, name.empty() ? path : name,
            Say(lang, "the state cannot be saved: ", "состояние нельзя сохранить: ") + e);
    return WriteWholeFile(path, RunFileBytes(r), lang, name);
}

// Does no checking of its own: the snapshot should have passed CheckSnapshot, since the arrays are
// indexed up to XMax and YMax. The payload is built first because the header states its size and
// checksum.
std::string RunFileBytes(const RunSnapshot& r) {
    const int Nx = r.XLast - 1, Ny = r.YLast - 1;
    std::string payload;
    payload.reserve(PayloadSize(Nx, Ny));
    Writer w(payload);
    const ParamValues& p = r.params;
    // From here to the arrays the calls must match the reads in ParseRunFile one for one, and
    // their number must equal kScalars, or the payload size no longer agrees with PayloadSize.
    w.Real(p.CFL);
    w.Real(p.Lt);
    w.Int(p.Nout);
    w.Real(p.Lx);
    w.Real(p.Ly);
    w.Int(p.Nx);
    w.Int(p.Ny);
    w.Int(p.Mx);
    w.Int(p.My);
    w.Real(p.Uo);
    w.Real(p.Po);
    w.Real(p.Ro);
    w.Real(p.G);
    w.Int(p.method);
    w.Real(p.ViscosityCoef);
    // The size of the arrays' own grid, which may differ from p.Nx and p.Ny written above. The
    // header's grid line repeats these two.
    w.Int(Nx);
    w.Int(Ny);
    w.Int(r.XFront - 1);
    w.Int(r.YTop - 1);
    w.Real(r.Dx);
    w.Real(r.Dy);
    w.Real(r.Hmin);
    w.Real(r.Lx);
    w.Real(r.Ly);
    for (double v : {r.Inflow.rho, r.Inflow.rhoU, r.Inflow.rhoV, r.Inflow.energy}) w.Real(v);
    const GammaConstants& g = r.gc;
    for (double v : {g.Gm1, g.Gm1Half, g.ThreeMinusGHalf, g.Gp1Half, g.Gp1Twice, g.Gm1Twice,
                     g.Gm1Over2G, g.Gm1OverGp1, g.ThreeGm1OverGp1, g.GOverGm1, g.InvGm1})
        w.Real(v);
    w.Int(r.Jt);
    w.Real(r.Time);
    w.Int(r.OutIndex);
    w.Real(r.dt);
    const FlowField& f = r.field;
    // One whole array after another, with y running fastest and the ghost cells included. Going
    // through Idx keeps the file's order independent of how FlowField lays out its memory.
    for (const auto* a : {&f.rho, &f.rhoU, &f.rhoV, &f.energy})
        for (int x = 0; x <= r.XMax; ++x)
            for (int y = 0; y <= r.YMax; ++y) w.Real((*a)[f.Idx(x, y)]);

    // Covers the payload only; the header's own fields are guarded by the parser's comparisons
    // with the payload.
    const std::uint64_t sum = Fnv1a64(payload.data(), payload.size());
    std::string file = std::string(kRunFileMagic) + "\nformat " + std::to_string(kRunFileFormat) +
                       "\ngrid " + std::to_string(Nx) + " " + std::to_string(Ny) + "\npayload " +
                       std::to_string(payload.size()) + " fnv1a64 ";
    // Highest digit first, from a shift of 60 bits down to 0. Leading zeros are kept because the
    // parser expects exactly 16 digits.
    for (int k = 15; k >= 0; --k) file += Hex(static_cast<unsigned>(sum >> (4 * k)));
    file += '\n';
    file += payload;
    return file;
}

// Goes from the header's form to its limits, then the payload's size and checksum, then the
// values. Each stage relies on the ones before it, so the order matters. On failure `out` keeps
// its old contents.
std::string ParseRunFile(const std::string& bytes, const std::string& name, RunSnapshot& out,
                         Lang lang) {
    const auto fail = [&](const std::string& reason) { return ReadError(lang, name, reason); };
    const std::string magic = std::string(kRunFileMagic) + "\n";
    // A file that is a beginning of the magic line, even an empty one, counts as cut short and not
    // as some other kind of file.
    if (bytes.size() < magic.size() && magic.compare(0, bytes.size(), bytes) == 0)
        return fail(
            Say(lang, "truncated (the file ends in its header)", "файл обрывается в заголовке"));
    std::size_t pos = 0;
    if (!Literal(bytes, pos, magic.c_str()))
        return fail(Say(lang, "not a run file (its first line is not \"AEROSTEP RUN FILE\")",
                        "это не файл расчета (первая строка не \"AEROSTEP RUN FILE\")"));
    // Every header line must be there before the header is judged: the
    // format line, the grid line of format 2, the payload line.
    const std::size_t formatEnd = bytes.find('\n', pos);
    // Looked up as plain text before the number is parsed, because it decides how many header
    // lines to wait for: three after the magic line for format 2, otherwise two.
    const bool gridLine = bytes.compare(pos, 9, "format 2\n") == 0;
    // A missing line end is passed on as npos. Adding 1 to npos would wrap to 0 and start the
    // search again at the top of the file.
    std::size_t headerEnd =
        formatEnd == std::string::npos ? formatEnd : bytes.find('\n', formatEnd + 1);
    if (gridLine && headerEnd != std::string::npos) headerEnd = bytes.find('\n', headerEnd + 1);
    // With fewer than kMaxHeader bytes after the magic line the header may just be cut off; with
    // more, its lines should have ended by now, so it is called damaged.
    if (headerEnd == std::string::npos)
        return fail(bytes.size() - pos < kMaxHeader
                        ? Say(lang, "truncated (the file ends in its header)",
                              "файл обрывается в заголовке")
                        : Say(lang, "damaged header", "поврежден заголовок"));
    std::uint64_t format = 0, size = 0, sum = 0;
    if (!Literal(bytes, pos, "format ") || !Digits(bytes, pos, '\n', format))
        return fail(Say(lang, "damaged header (no format line)",
                        "поврежден заголовок (нет строки format)"));
    // Reported apart from damage, so that the user learns a newer program is needed. Format 0
    // falls through to the next check.
    if (format > static_cast<std::uint64_t>(kRunFileFormat))
        return fail(Say(lang, "format ", "формат ") + std::to_string(format) +
                    Say(lang,
                        " is newer than this program reads (format 2); a newer version "
                        "wrote it",
                        " новее, чем читает эта программа (формат 2); файл записан более новой "
                        "версией"));
    if (format != 1 && format != 2)
        return fail(Say(lang, "damaged header (unknown format ", "поврежден заголовок (формат ") +
                    std::to_string(format) + ")");
    std::uint64_t headerNx = 0, headerNy = 0;
    if (format == 2) {
        if (!Literal(bytes, pos, "grid ") || !Digits(bytes, pos, ' ', headerNx) ||
            !Digits(bytes, pos, '\n', headerNy))
            return fail(Say(lang, "damaged header (no grid line)",
                            "поврежден заголовок (нет строки grid)"));
        // The sides can be as large as 18 digits here. They are bounded before the casts to long,
        // and before PayloadSize below takes them as int.
        if (headerNx > static_cast<std::uint64_t>(kMaxGridSide) ||
            headerNy > static_cast<std::uint64_t>(kMaxGridSide) ||
            !GridWithinBounds(static_cast<long>(headerNx), static_cast<long>(headerNy)))
            return fail(Say(lang, "grid ", "сетка ") + std::to_string(headerNx) + " x " +
                        std::to_string(headerNy) +
                        Say(lang, " is larger than this program reads",
                            " больше, чем читает эта программа"));
    }
    // The 17 bytes are 16 checksum digits and the line end. The length test has to stand before
    // bytes[pos + 16] is looked at.
    if (!Literal(bytes, pos, "payload ") || !Digits(bytes, pos, ' ', size) ||
        !Literal(bytes, pos, "fnv1a64 ") || bytes.size() - pos < 17 || bytes[pos + 16] != '\n')
        return fail(Say(lang, "damaged header (no payload line)",
                        "поврежден заголовок (нет строки payload)"));
    // Takes lowercase digits only, as Hex writes them. Each digit pushes the earlier ones up by
    // four bits: "1f" gives 1, then 16 + 15 = 31.
    for (int k = 0; k < 16; ++k) {
        const char c = bytes[pos++];
        const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (d < 0)
            return fail(Say(lang, "damaged header (bad checksum digits)",
                            "поврежден заголовок (неверная контрольная сумма)"));
        sum = sum << 4 | static_cast<unsigned>(d);
    }
    ++pos;
    // The lower bound guarantees that all scalars can be read. Format 2 must match its grid line
    // exactly at this point; format 1 has no such line, so its exact size is tested once the grid
    // has been read from the data.
    if (size > (format == 1 ? kMaxPayloadFormat1 : kMaxPayload) || size < 8 * kScalars ||
        (format == 2 &&
         size != PayloadSize(static_cast<int>(headerNx), static_cast<int>(headerNy))))
        return fail(Say(lang, "damaged header (impossible payload size)",
                        "поврежден заголовок (невозможный размер данных)"));
    const std::size_t have = bytes.size() - pos;
    if (have < size)
        return fail(Say(lang, "truncated: ", "файл обрывается: ") + std::to_string(have) +
                    Say(lang, " of ", " из ") + std::to_string(size) +
                    Say(lang, " bytes of data", " байт данных"));
    // Trailing bytes are refused too, so the payload is exactly the rest of the file.
    if (have > size)
        return fail(std::to_string(have - size) +
                    Say(lang, " unexpected bytes after the data", " лишних байт после данных"));
    const char* data = bytes.data() + pos;
    // Compared before any value is interpreted, so that damage is reported as damage and not as
    // some odd parameter.
    if (Fnv1a64(data, size) != sum)
        return fail(Say(lang, "checksum mismatch: the file is damaged",
                        "контрольная сумма не совпадает: файл поврежден"));

    Reader rd(data, size);
    Scalars s{};
    ParamValues& p = s.p;
    p.CFL = rd.Real();
    p.Lt = rd.Real();
    // Integers stay 64 bits wide until checked. Cast to int at once, 4294967298 would turn into 2
    // and pass as a valid Nout.
    s.Nout = rd.Int();
    p.Lx = rd.Real();
    p.Ly = rd.Real();
    s.Nx = rd.Int();
    s.Ny = rd.Int();
    s.Mx = rd.Int();
    s.My = rd.Int();
    p.Uo = rd.Real();
    p.Po = rd.Real();
    p.Ro = rd.Real();
    p.G = rd.Real();
    s.method = rd.Int();
    p.ViscosityCoef = rd.Real();
    s.gridNx = rd.Int();
    s.gridNy = rd.Int();
    s.gridMx = rd.Int();
    s.gridMy = rd.Int();
    s.Dx = rd.Real();
    s.Dy = rd.Real();
    s.Hmin = rd.Real();
    s.gridLx = rd.Real();
    s.gridLy = rd.Real();
    // The items of a braced list are evaluated from left to right, so the four reads follow the
    // file's order. Arguments of an ordinary call would give no such guarantee.
    s.Inflow = {rd.Real(), rd.Real(), rd.Real(), rd.Real()};
    GammaConstants& g = s.gc;
    for (double* v : {&g.Gm1, &g.Gm1Half, &g.ThreeMinusGHalf, &g.Gp1Half, &g.Gp1Twice, &g.Gm1Twice,
                      &g.Gm1Over2G, &g.Gm1OverGp1, &g.ThreeGm1OverGp1, &g.GOverGm1, &g.InvGm1})
        *v = rd.Real();
    s.Jt = rd.Int();
    s.Time = rd.Real();
    s.OutIndex = rd.Int();
    s.dt = rd.Real();
    // Must come before the grid is narrowed to int or used to size the arrays.
    if (std::string e = CheckScalars(s, lang); !e.empty()) return fail(e);
    if (format == 1) {
        // Format 1 keeps to the dialog's limits.
        const struct {
            const char* name;
            std::int64_t v, hi;
        } dialog[] = {{"Nx", s.Nx, kMaxNx},
                      {"Ny", s.Ny, kMaxNy},
                      {"grid Nx", s.gridNx, kMaxNx},
                      {"grid Ny", s.gridNy, kMaxNy}};
        for (const auto& d : dialog)
            if (std::string e = CheckRange(lang, d.name, d.v, 1, d.hi); !e.empty()) return fail(e);
    } else if (s.gridNx != static_cast<std::int64_t>(headerNx) ||
               s.gridNy != static_cast<std::int64_t>(headerNy)) {
        return fail(Say(lang, "the data's grid is not the one of its header",
                        "сетка данных не совпадает с сеткой заголовка"));
    }
    const int Nx = static_cast<int>(s.gridNx), Ny = static_cast<int>(s.gridNy);
    // For format 1 this is the first exact test of the size. It ensures that the array loops below
    // use up the payload to its last byte and no further.
    if (size != PayloadSize(Nx, Ny))
        return fail(Say(lang, "the data's size does not match its grid",
                        "размер данных не соответствует сетке"));

    // Everything checked but the arrays: read them into a copy, so that `out`
    // changes only when the whole file is sound.
    auto r = std::make_unique<RunSnapshot>();
    FlowField& f = r->field;
    f.Resize(GridExtent::For(Nx, Ny));
    // The same order as in RunFileBytes; the index Nx + 3 is the last ghost column, since counting
    // starts at 0.
    for (auto* a : {&f.rho, &f.rhoU, &f.rhoV, &f.energy})
        for (int x = 0; x <= Nx + 3; ++x)
            for (int y = 0; y <= Ny + 3; ++y) (*a)[f.Idx(x, y)] = rd.Real();
    if (std::string e = CheckField(f, Nx + 3, Ny + 3, lang); !e.empty()) return fail(e);

    // The casts lose nothing, as CheckScalars has bounded these values. p refers to s.p, which now
    // becomes complete and can be copied into the snapshot.
    p.Nout = static_cast<int>(s.Nout);
    p.Nx = static_cast<int>(s.Nx);
    p.Ny = static_cast<int>(s.Ny);
    p.Mx = static_cast<int>(s.Mx);
    p.My = static_cast<int>(s.My);
    p.method = static_cast<int>(s.method);
    r->params = p;
    // Undoes ScalarsOf: 100 cells give XLast = 101. XMax and YMax are not in the file; they are
    // derived from the grid, in the relation CheckSnapshot demands.
    r->XLast = Nx + 1;
    r->YLast = Ny + 1;
    r->XFront = static_cast<int>(s.gridMx) + 1;
    r->YTop = static_cast<int>(s.gridMy) + 1;
    r->XMax = Nx + 3;
    r->YMax = Ny + 3;
    r->Dx = s.Dx;
    r->Dy = s.Dy;
    r->Hmin = s.Hmin;
    r->Lx = s.gridLx;
    r->Ly = s.gridLy;
    r->Inflow = s.Inflow;
    r->gc = s.gc;
    r->Jt = static_cast<int>(s.Jt);
    r->Time = s.Time;
    r->OutIndex = static_cast<int>(s.OutIndex);
    r->dt = s.dt;
    out = std::move(*r);
    return {};
}

// Fetches the bytes and leaves their meaning to ParseRunFile. `out` is handed on only at the end,
// so a file that cannot be read leaves it unchanged.
std::string ReadRunFile(const std::string& path, RunSnapshot& out, Lang lang,
                        const std::string& name) {
    const std::string& shown = name.empty() ? path : name;
    // Opened without blocking, so that a pipe without a writer cannot hold
    // the reader; anything but a regular file is refused before a byte is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return ReadError(lang, shown,
                         Say(lang, "cannot open it: ", "не удалось открыть: ") +
                             std::string(std::strerror(errno)));
    // Asks about the open descriptor and not the path, so the file tested is the one read even if
    // the path is replaced in between.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const bool dir = S_ISDIR(st.st_mode);
        ::close(fd);
        return ReadError(lang, shown,
                         dir ? Say(lang, "is a directory", "это папка, а не файл")
                             : Say(lang, "not a regular file (a pipe, a device or a socket)",
                                   "это не обычный файл (канал, устройство или сокет)"));
    }
    // From here the stream owns the descriptor and fclose closes both. If fdopen fails, the
    // descriptor is still ours to close.
    std::FILE* file = ::fdopen(fd, "rb");
    if (!file) {
        // Saved first, because close may overwrite errno.
        const int error = errno;
        ::close(fd);
        return ReadError(lang, shown,
                         Say(lang, "cannot open it: ", "не удалось открыть: ") +
                             std::string(std::strerror(error)));
    }
    // Sized by the file, no larger than the largest run file; one byte more
    // tells a file that grew meanwhile apart.
    const auto fileSize = static_cast<std::size_t>(std::max<off_t>(st.st_size, 0));
    if (fileSize > kMaxHeader + kMaxPayload) {
        std::fclose(file);
        return ReadError(lang, shown,
                         Say(lang, "too large for a run file", "слишком велик для файла расчета"));
    }
    // For a file of 4376 bytes the buffer holds 4377; filling it completely means the file has
    // grown since fstat.
    std::string bytes(fileSize + 1, '\0');
    const std::size_t n = std::fread(bytes.data(), 1, bytes.size(), file);
    // Asked before fclose, after which the stream may no longer be used.
    const bool error = std::ferror(file) != 0;
    std::fclose(file);
    if (error)
        return ReadError(lang, shown, Say(lang, "cannot read it", "не удалось прочитать файл"));
    if (n == bytes.size())
        return ReadError(
            lang, shown,
            Say(lang, "it changed while it was read", "файл изменился во время чтения"));
    // Drops the spare byte, which ParseRunFile would count as data. If the file shrank meanwhile,
    // n is smaller still and the parser reports it as truncated.
    bytes.resize(n);
    return ParseRunFile(bytes, shown, out, lang);
}

}  // namespace aerostep::io
