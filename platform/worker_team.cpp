#include "platform/worker_team.h"

#include <algorithm>
#include <chrono>

#include "platform/cpu_state.h"

namespace aerostep {

namespace {

void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

// Spins until ready() holds, the spin time is over or `stop` is set; true
// when ready() holds.
template <class Ready>
bool SpinUntil(Ready ready, const std::atomic<bool>* stop = nullptr) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end =
        Clock::now() + std::chrono::microseconds(WorkerTeam::kSpinMicroseconds);
    for (;;) {
        for (int i = 0; i < 64; ++i) {
            if (ready()) return true;
            CpuRelax();
        }
        if (Clock::now() >= end || (stop && stop->load(std::memory_order_relaxed))) return ready();
    }
}

}  // namespace

WorkerTeam::WorkerTeam(int size) {
    Resize(size);
}

WorkerTeam::~WorkerTeam() {
    Stop();
}

void WorkerTeam::Resize(int size) {
    size = std::clamp(size, 1, kMaxSize);
    if (size == m_size && Capacity() == size) return;
    Stop();
    m_size = size;
    m_quit.store(false);
    const auto now = static_cast<std::uint32_t>(m_generation.load() >> 32);
    m_sleepers.clear();
    for (int slot = 0; slot < size; ++slot) m_sleepers.push_back(std::make_unique<Sleeper>());
    m_threads.reserve(size - 1);
    for (int slot = 1; slot < size; ++slot)
        m_threads.emplace_back([this, slot, now] { Member(slot, now); });
}

void WorkerTeam::Use(int size) {
    m_size = std::clamp(size, 1, Capacity());
}

void WorkerTeam::Stop() {
    {
        std::lock_guard lock(m_mutex);
        m_quit.store(true);
        for (const auto& s : m_sleepers) s->cv.notify_one();
    }
    for (std::thread& t : m_threads) t.join();
    m_threads.clear();
    m_size = 1;
}

void WorkerTeam::RunOnAll(Body body, void* context) {
    const std::uint32_t job = ++m_jobs;
    const std::uint64_t tag = std::uint64_t{job} << 32 | static_cast<std::uint64_t>(m_size) << 16;
    m_body = body;
    m_context = context;
    m_resting.store(false, std::memory_order_relaxed);
    m_pending.store(m_size - 1, std::memory_order_relaxed);
    // Index 0 is the owner's own.
    m_claim.store(tag | 1, std::memory_order_release);
    {
        std::lock_guard lock(m_mutex);
        m_generation.store(tag, std::memory_order_release);
        for (int slot = 1; slot < m_size; ++slot)
            if (m_sleepers[slot]->asleep) m_sleepers[slot]->cv.notify_one();
    }
    body(context, 0, m_size);
    RunClaimed(job);
    const auto done = [this] { return m_pending.load(std::memory_order_acquire) == 0; };
    if (!SpinUntil(done)) {
        std::unique_lock lock(m_mutex);
        m_done.wait(lock, done);
    }
}

void WorkerTeam::RunClaimed(std::uint32_t job) {
    for (;;) {
        std::uint64_t c = m_claim.load(std::memory_order_acquire);
        do {
            // Another job, or every index taken: the body and its context may
            // already be gone, so nothing of the job is touched.
            if (static_cast<std::uint32_t>(c >> 32) != job || (c & 0xffff) >= ((c >> 16) & 0xffff))
                return;
        } while (!m_claim.compare_exchange_weak(c, c + 1, std::memory_order_acq_rel));
        m_body(m_context, static_cast<int>(c & 0xffff), static_cast<int>((c >> 16) & 0xffff));
        if (m_pending.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            // The owner tests m_pending under the lock before it sleeps: taking
            // the lock here puts the test either before the decrement or the
            // sleep before the notification.
            { std::lock_guard lock(m_mutex); }
            m_done.notify_one();
        }
    }
}

void WorkerTeam::Member(int slot, std::uint32_t seen) {
    // Threads started after the GUI libraries' set-up inherit dirty upper
    // vector registers, which slows the maths library.
    ClearUpperVectorState();
    // A new job that counts this thread in, or the end of the team. A job
    // without it is passed over.
    const auto ready = [&] {
        if (m_quit.load(std::memory_order_acquire)) return true;
        const std::uint64_t g = m_generation.load(std::memory_order_acquire);
        if (static_cast<std::uint32_t>(g >> 32) == seen) return false;
        if (static_cast<int>((g >> 16) & 0xffff) > slot) return true;
        seen = static_cast<std::uint32_t>(g >> 32);
        return false;
    };
    Sleeper& sleeper = *m_sleepers[slot];
    for (;;) {
        if (!SpinUntil(ready, &m_resting)) {
            std::unique_lock lock(m_mutex);
            sleeper.asleep = true;
            sleeper.cv.wait(lock, ready);
            sleeper.asleep = false;
        }
        if (m_quit.load(std::memory_order_acquire)) return;
        seen = static_cast<std::uint32_t>(m_generation.load(std::memory_order_acquire) >> 32);
        RunClaimed(seen);
    }
}

WorkerTeam::Range WorkerTeam::Part(int lo, int hi, int member, int size) {
    const int n = hi >= lo ? hi - lo + 1 : 0;
    const int base = n / size, extra = n % size;
    const int first = lo + member * base + std::min(member, extra);
    const int count = base + (member < extra ? 1 : 0);
    return {first, first + count - 1};
}

}  // namespace aerostep
