#pragma once

// The desktop program's check of a grid against the memory the machine has,
// made before anything of the grid is allocated: at start (--refine K) and
// when a run file is opened.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/memory_info.h"

namespace aerostep {

// Bytes the desktop program holds for a run on the grid Nx x Ny with a solver
// team of `threads` (0: the machine's): the solver's arrays, the copy of the
// state that a drawing takes at an output instant, and the display data
// (nine quantities) of three instants (the one shown, the one drawn and the
// next).
std::uint64_t DesktopGridBytes(int Nx, int Ny, int threads);

// "" when a grid that needs `need` bytes more than the program holds now
// fits in `available` (0 bytes: unknown, never refused); else why not, one
// line in English (the command line) or a message in Russian (a message
// box), naming the limit that leaves the least unless it is the machine's
// memory.
std::string GridMemoryRefusal(int Nx, int Ny, std::uint64_t need, const MemoryBudget& available,
                              bool russian);

// The memory available to a new allocation (AvailableMemory). Tests give
// their own: a source replaces it until an empty one restores it.
using MemorySource = std::function<MemoryBudget()>;
void SetMemorySource(MemorySource source);
MemoryBudget MemoryAvailableNow();

}  // namespace aerostep
