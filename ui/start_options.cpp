/*
 * Reads the program's own options and checks that the grid they ask for fits the memory available.
 * Parsing comes first, and its refine factor then multiplies both default grid dimensions in the
 * check. Both steps report failure as text, with an empty string meaning success.
 */
#include "ui/start_options.h"

#include <thread>

#include "solver/flow_params.h"
#include "ui/grid_memory_check.h"

namespace aerostep {

StartOptions ParseStartOptions(const QStringList& args) {
    StartOptions o;
    for (qsizetype k = 1; k < args.size(); ++k) {
        const QString& a = args[k];
        if (a == QLatin1String("--refine")) {
            // A missing or bad value ends parsing at once with refine unchanged by it, so error
            // must be looked at before refine is used. When the option is repeated, the last
            // factor wins.
            if (k + 1 >= args.size()) {
                o.error = "--refine needs a factor";
                return o;
            }
            const QString v = args[++k];
            bool ok = false;
            const int K = v.toInt(&ok);
            if (!ok || K < 1 || K > 16) {
                o.error = "--refine '" + v.left(60).toStdString() + "': a whole number 1 ... 16";
                return o;
            }
            o.refine = K;
        }
    }
    return o;
}

std::string CheckStartGrid(const StartOptions& options, int threads,
                           const MemoryBudget& available) {
    const FlowParams defaults;
    const int Nx = defaults.Nx * options.refine, Ny = defaults.Ny * options.refine;
    // Under an address-space limit, the stacks of the threads to come too:
    // the solver's and its team's, the drawing thread's and its team's.
    const int team = threads > 0 ? threads : static_cast<int>(std::thread::hardware_concurrency());
    // With threads = 8 this reserves 14 stacks.
    const std::uint64_t stacks = available.threadBytes * static_cast<std::uint64_t>(team + 6);
    const std::string e =
        GridMemoryRefusal(Nx, Ny, DesktopGridBytes(Nx, Ny, threads) + stacks, available, false);
    if (e.empty() || options.refine == 1) return e;
    return "--refine " + std::to_string(options.refine) + ": " + e;
}

}  // namespace aerostep
