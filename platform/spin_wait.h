#pragma once

// Waiting for another thread's hand-over: a hand-over takes microseconds and
// waking a sleeping thread tens of them, so a waiter spins first, then
// yields its processor for a while (a thread that lost its core gets it back
// instead of competing with the waiters), and then sleeps, so that a thread
// that waits long keeps no core busy.
#include <atomic>
#include <chrono>
#include <thread>

namespace aerostep {

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

// Spins until ready() holds for `spin`, then yields until `spin + yield` has
// passed; stops early when `stop` is set. True when ready() holds: false
// tells the caller to sleep on its own primitive.
template <class Ready>
bool SpinThenYield(Ready&& ready, std::chrono::microseconds spin, std::chrono::microseconds yield,
                   const std::atomic<bool>* stop = nullptr) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    for (;;) {
        for (int i = 0; i < 64; ++i) {
            if (ready()) return true;
            CpuRelax();
        }
        const Clock::duration waited = Clock::now() - start;
        if (waited >= spin + yield || (stop && stop->load(std::memory_order_relaxed)))
            return ready();
        if (waited >= spin) std::this_thread::yield();
    }
}

// Waits until `a` holds at least v and returns what it holds: spins for 50 us,
// yields until 200 us, then sleeps until the value changes (Publish wakes it).
inline int AwaitAtLeast(const std::atomic<int>& a, int v) {
    int now = a.load(std::memory_order_acquire);
    if (now >= v) return now;
    const auto ready = [&] { return (now = a.load(std::memory_order_acquire)) >= v; };
    if (SpinThenYield(ready, std::chrono::microseconds(50), std::chrono::microseconds(150)))
        return now;
    while (!ready()) a.wait(now, std::memory_order_acquire);
    return now;
}

// Publishes how far a thread has got and wakes those waiting for it. The
// store is sequentially consistent so that it cannot pass the check for
// sleeping waiters inside notify_all.
inline void Publish(std::atomic<int>& a, int v) {
    a.store(v, std::memory_order_seq_cst);
    a.notify_all();
}

}  // namespace aerostep
