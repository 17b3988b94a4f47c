#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <new>
#include <vector>

#include "platform/memory_info.h"
#include "solver/flow_params.h"

namespace aerostep {

// The parameters dialog's largest grid, also the grid of a field before its
// first Reinitialise.
inline constexpr int kMaxNx = 240;
inline constexpr int kMaxNy = 80;
// The largest grid any caller may set up: at most kMaxGridCells interior
// cells, and no side longer than kMaxGridSide, so that every index of the
// arrays and of the schemes' work arrays fits an int.
inline constexpr long kMaxGridCells = 1L << 26;
inline constexpr int kMaxGridSide = 1 << 16;
// Whether Nx x Ny lies within those bounds.
constexpr bool GridWithinBounds(long Nx, long Ny) {
    return Nx >= 1 && Ny >= 1 && Nx <= kMaxGridSide && Ny <= kMaxGridSide &&
           Nx * Ny <= kMaxGridCells;
}

// Cells of the line buffers that the sweeps keep at fixed places in a work
// structure (so that the compiler sees them apart and vectorises as on fixed
// arrays): room for the longest line of any grid with its ghosts, padded so
// that neighbouring buffers lie 2112 bytes apart modulo 64 KiB, spread over
// the cache's sets as a dense layout would be. Such a structure is allocated
// without being filled: the machine backs only the pages that the lines of
// the grid in force touch.
inline constexpr std::size_t kLineCapacity = 65800;
static_assert(kLineCapacity >= kMaxGridSide + 4 && kLineCapacity * 8 % 65536 == 2112);

// Storage for the arrays of a grid, starting on a cache line. An array of a
// large grid starts on a huge page and asks to be backed by huge pages: the x
// sweeps step across its columns, a page apart each.
template <class T>
struct CacheLineAllocator {
    using value_type = T;
    static constexpr std::align_val_t kAlign{64};
    static constexpr std::size_t kLargeBytes = 2 * kHugePageBytes;
    CacheLineAllocator() = default;
    template <class U>
    CacheLineAllocator(const CacheLineAllocator<U>&) {}
    T* allocate(std::size_t n) {
        const std::size_t bytes = n * sizeof(T);
        if (bytes < kLargeBytes) return static_cast<T*>(::operator new(bytes, kAlign));
        void* p = ::operator new (bytes, std::align_val_t{kHugePageBytes});
        AdviseHugePages(p, bytes);
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t n) {
        if (n * sizeof(T) < kLargeBytes)
            ::operator delete(p, kAlign);
        else
            ::operator delete (p, std::align_val_t{kHugePageBytes});
    }
    template <class U>
    bool operator==(const CacheLineAllocator<U>&) const {
        return true;
    }
};
using GridArray = std::vector<double, CacheLineAllocator<double>>;

// The layout of the arrays of a grid of Nx x Ny interior cells: two ghost
// layers on every side, columns contiguous. A column is padded to whole cache
// lines, so that threads writing the rows of neighbouring blocks of eight
// never share a line.
struct GridExtent {
    int columns = 0;  // Nx + 4
    int rows = 0;     // Ny + 4
    int stride = 0;   // rows padded to a multiple of eight

    static constexpr GridExtent For(int Nx, int Ny) {
        return {Nx + 4, Ny + 4, (Ny + 4 + 7) / 8 * 8};
    }
    // Element (x, y) of an array of this grid.
    constexpr int Idx(int x, int y) const { return x * stride + y; }
    constexpr std::size_t Cells() const {
        return static_cast<std::size_t>(columns) * static_cast<std::size_t>(stride);
    }
    // Cells of the longest line, a row or a column, ghosts included.
    constexpr int LongestLine() const { return columns > rows ? columns : rows; }
    bool operator==(const GridExtent&) const = default;
};

// Conserved values of one cell.
struct CellState {
    double rho;     // density
    double rhoU;    // x-momentum per unit volume
    double rhoV;    // y-momentum per unit volume
    double energy;  // total energy per unit volume
};

// The four conserved arrays, sized for one grid.
struct FlowField {
    GridExtent extent;
    GridArray rho;
    GridArray rhoU;
    GridArray rhoV;
    GridArray energy;

    // Sized for the dialog's largest grid, every value zero.
    FlowField();
    // Sizes the arrays for `e`: their values are kept when e is the extent
    // they have, zero otherwise. Allocates only when the extent changes.
    void Resize(const GridExtent& e);
    int Idx(int x, int y) const { return extent.Idx(x, y); }

    CellState At(int x, int y) const;
    void Set(int x, int y, const CellState& s);
};

// Combinations of the adiabatic index, fixed at the last re-initialisation.
struct GammaConstants {
    double Gm1;              // G - 1
    double Gm1Half;          // (G - 1)/2
    double ThreeMinusGHalf;  // (3 - G)/2
    double Gp1Half;          // (G + 1)/2
    double Gp1Twice;         // 2(G + 1)
    double Gm1Twice;         // 2(G - 1)
    double Gm1Over2G;        // (G - 1)/(2G)
    double Gm1OverGp1;       // (G - 1)/(G + 1)
    double ThreeGm1OverGp1;  // (3G - 1)/(G + 1)
    double GOverGm1;         // G/(G - 1)
    double InvGm1;           // 1/(G - 1)

    static GammaConstants From(double G);
};

// The most time steps a run takes: the solver halts there rather than step
// its counter past what an int holds, and a run file with more is refused.
inline constexpr int kMaxJt = 2'000'000'000;

// The one flow problem: parameters, the values derived from them, the run
// counters and the conserved-variable arrays.
struct FlowState {
    FlowParams params;

    // Derived values, recomputed only by Reinitialise.
    int XLast = 0;   // last interior column
    int YLast = 0;   // last interior row
    int XFront = 0;  // last column in front of the step
    int YTop = 0;    // top row of the step
    int XMax = 0;    // last ghost column
    int YMax = 0;    // last ghost row
    double Dx = 0, Dy = 0, Hmin = 0;
    double Lx = 0, Ly = 0;  // the channel's sizes, as params held them
    CellState Inflow{};
    GammaConstants gc{};

    // Run counters. Jt and Time are read by the caption on the interface thread.
    std::atomic<int> Jt{0};
    std::atomic<double> Time{0.0};
    int OutIndex = 1;
    // The Lt and Nout whose instants OutIndex counts. The time loop moves
    // OutIndex to the new instants when the parameters in force differ.
    double OutLt = 0.0;
    int OutNout = 0;

    FlowField field{};

    // Recomputes the derived values from params, sizes the arrays for the
    // grid (brought within GridWithinBounds first), resets the counters (the
    // output instants to those of params) and fills every cell, ghosts and
    // step included, with the inflow state.
    void Reinitialise();

    // Sets every cell of the closed ranges to s; empty ranges do nothing.
    void FillState(int xLo, int xHi, int yLo, int yHi, const CellState& s);
};

}  // namespace aerostep
