#pragma once

// The instruction sets the hot loops of the Harten and Lax-Wendroff sweeps
// are built for, all giving the same bits: every operation is rounded alone
// (-ffp-contract=off), whatever the width of the vectors. A sweep runs the
// widest one the processor has, unless told otherwise (the tests run each).
namespace aerostep {

enum class SweepIsa { Baseline, Avx2, Avx512 };
// Whether this processor runs `isa`; the widest one it runs.
bool SweepIsaAvailable(SweepIsa isa);
SweepIsa BestSweepIsa();

}  // namespace aerostep

// AEROSTEP_FOR_EACH_ISA(X) expands X(name, attributes) for each instruction
// set: the attributes build a function for it.
#if defined(__x86_64__)
#define AEROSTEP_FOR_EACH_ISA(X)             \
    X(Baseline, )                            \
    X(Avx2, __attribute__((target("avx2")))) \
    X(Avx512, __attribute__((target("avx512f"))))
#else
#define AEROSTEP_FOR_EACH_ISA(X) X(Baseline, )
#endif
