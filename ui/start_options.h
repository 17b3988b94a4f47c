#pragma once

// The desktop program's own command-line options (Qt's are taken off first).
#include <QStringList>
#include <string>

namespace aerostep {

struct StartOptions {
    int refine = 1;     // --refine K: the default problem on a grid K times finer
    std::string error;  // one line naming the argument; empty when the options are sound
};

// The options of `args` (the program's name first). --refine K takes K = 1 ... 16;
// other arguments are left alone, as the program always left them.
StartOptions ParseStartOptions(const QStringList& args);

}  // namespace aerostep
