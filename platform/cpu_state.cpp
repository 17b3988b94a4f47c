#include "platform/cpu_state.h"

namespace aerostep {

void ClearUpperVectorState() {
#if defined(__x86_64__) || defined(__i386__)
    static const bool avx = __builtin_cpu_supports("avx");
    // All vector registers are call-clobbered, so no value of the caller lives in them here.
    if (avx) __asm__ volatile("vzeroupper");
#endif
}

}  // namespace aerostep
