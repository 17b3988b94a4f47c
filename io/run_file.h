#pragma once

// The run file: the complete state of a run (RunSnapshot), bit for bit.
//
//   AEROSTEP RUN FILE\n
//   format 2\n
//   grid <Nx> <Ny>\n
//   payload <bytes> fnv1a64 <16 hex digits>\n
//   <payload>
//
// The grid line gives the grid of the last reset, which the payload holds
// too, so that a reader knows the size of the arrays before it reads them: a
// grid within GridWithinBounds, the payload's size the one of that grid.
// Format 1, still read, has no grid line and a grid within the parameters
// dialog's limits.
//
// The payload is a sequence of 8-byte little-endian values: doubles as their
// IEEE 754 bits, integers as two's-complement int64. In order: the 15
// parameters (CFL Lt Nout Lx Ly Nx Ny Mx My Uo Po Ro G method ViscosityCoef),
// the grid of the last reset (Nx Ny Mx My), Dx Dy Hmin, the inflow state
// (rho rhoU rhoV energy), the 11 gas constants in GammaConstants order, Jt
// Time OutIndex dt, then the four arrays rho rhoU rhoV energy, each over
// columns x = 0 .. Nx + 3 (outer) and rows y = 0 .. Ny + 3 of the reset grid.
// The checksum is the 64-bit FNV-1a hash of the payload's bytes.
#include <cstdint>
#include <string>

#include "io/io_text.h"
#include "solver/run_snapshot.h"

namespace aerostep::io {

inline constexpr const char* kRunFileMagic = "AEROSTEP RUN FILE";
inline constexpr int kRunFileFormat = 2;

// Writes the snapshot atomically (a temporary file in the same directory,
// renamed into place). Returns "" on success, else a one-line error naming the
// file. A snapshot the reader would refuse (a non-finite value, a grid
// outside the limits) is not written.
std::string WriteRunFile(const std::string& path, const RunSnapshot& snapshot,
                         Lang lang = Lang::English, const std::string& name = {});

// The bytes of the file, for a snapshot that CheckSnapshot accepts.
std::string RunFileBytes(const RunSnapshot& snapshot);

// Reads and checks a run file: magic line, format, grid, size, checksum,
// every parameter and the grid against the limits the program keeps, every
// number finite. Returns "" and fills `out`, or a one-line error naming the file and
// what is wrong; `out` is then unchanged.
std::string ReadRunFile(const std::string& path, RunSnapshot& out, Lang lang = Lang::English,
                        const std::string& name = {});

// The same checks on the bytes of a file, `name` used in the messages.
std::string ParseRunFile(const std::string& bytes, const std::string& name, RunSnapshot& out,
                         Lang lang = Lang::English);

// Why a snapshot cannot be stored: "" when it can, else what is wrong (for
// example "Nx out of range"), in `lang`.
std::string CheckSnapshot(const RunSnapshot& snapshot, Lang lang = Lang::English);

// 64-bit FNV-1a.
std::uint64_t Fnv1a64(const void* data, std::size_t size);

}  // namespace aerostep::io
