#pragma once

// Copies into memory that is written now and read rarely, if ever (values
// kept for undoing a step): non-temporal stores go to memory without first
// reading the destination's cache lines and without pushing the working
// data out of the cache. StreamFence makes them visible to other threads
// before the stores that follow it; call it before handing the copy over.
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#include <emmintrin.h>
#define AEROSTEP_STREAM_STORES 1
#endif

namespace aerostep {

inline void StreamCopy(double* dst, const double* src, std::size_t n) {
#if defined(AEROSTEP_STREAM_STORES)
    std::size_t i = 0;
    const auto one = [&](std::size_t k) {
        long long bits;
        std::memcpy(&bits, src + k, sizeof bits);
        _mm_stream_si64(reinterpret_cast<long long*>(dst + k), bits);
    };
    if (n > 0 && (reinterpret_cast<std::uintptr_t>(dst) & 15) != 0) one(i++);
    for (; i + 2 <= n; i += 2) _mm_stream_pd(dst + i, _mm_loadu_pd(src + i));
    if (i < n) one(i);
#else
    if (n > 0) std::memcpy(dst, src, sizeof(double) * n);
#endif
}

inline void StreamFence() {
#if defined(AEROSTEP_STREAM_STORES)
    _mm_sfence();
#endif
}

}  // namespace aerostep
