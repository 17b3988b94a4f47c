#pragma once

// The desktop program's own command-line options (Qt's are taken off first).
#include <QStringList>
#include <cstdint>
#include <string>

#include "platform/memory_info.h"

namespace aerostep {

struct StartOptions {
    int refine = 1;     // --refine K: the default problem on a grid K times finer
    std::string error;  // one line naming the argument; empty when the options are sound
};

// The options of `args` (the program's name first). --refine K takes K = 1 ... 16;
// other arguments are left alone, as the program always left them.
StartOptions ParseStartOptions(const QStringList& args);

// The grid the options start the program on, with a solver team of
// `threads` (0: the machine's), against the memory `available` (0 bytes:
// unknown): "" when it fits, else one line that names the option.
std::string CheckStartGrid(const StartOptions& options, int threads, const MemoryBudget& available);

}  // namespace aerostep
