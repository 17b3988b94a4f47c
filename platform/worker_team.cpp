#include "platform/worker_team.h"

#include <algorithm>
#include <chrono>

#include "platform/cpu_state.h"
#include "platform/spin_wait.h"

namespace aerostep {

namespace {

constexpr std::chrono::microseconds kSpin(WorkerTeam::kSpinMicroseconds);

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
    m_sleepers.clear();
    for (int slot = 0; slot < size; ++slot) m_sleepers.push_back(std::make_unique<Sleeper>());
    m_claimed.reset(new std::atomic<bool>[static_cast<unsigned>(size)]);
    for (int k = 0; k < size; ++k) m_claimed[k].store(true, std::memory_order_relaxed);
    m_threads.reserve(size - 1);
    // The phase now, not when a thread gets going: a job opened before a new
    // thread runs is one it must take part in.
    const std::uint32_t now = m_phase.load(std::memory_order_relaxed);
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
    // No member looks at a job now (the last run ended with that): the job
    // is written plainly, then opened.
    m_body = body;
    m_context = context;
    m_jobSize.store(m_size, std::memory_order_relaxed);
    m_resting.store(false, std::memory_order_relaxed);
    m_pending.store(m_size - 1, std::memory_order_relaxed);
    m_next.store(1, std::memory_order_relaxed);  // index 0 is the owner's own
    for (int k = 1; k < m_size; ++k) m_claimed[k].store(false, std::memory_order_relaxed);
    const std::uint32_t open = m_phase.load(std::memory_order_relaxed) + 1;
    {
        std::lock_guard lock(m_mutex);
        m_phase.store(open, std::memory_order_release);
        for (int slot = 1; slot < m_size; ++slot)
            if (m_sleepers[slot]->asleep) m_sleepers[slot]->cv.notify_one();
    }
    body(context, 0, m_size);
    RunClaimed(0);
    const auto done = [this] { return m_pending.load(std::memory_order_acquire) == 0; };
    if (!SpinThenYield(done, kSpin, std::chrono::microseconds(0))) {
        std::unique_lock lock(m_mutex);
        m_done.wait(lock, done);
    }
    // Closed: a member that comes to the job from now on leaves it alone;
    // those already inside are on their way out.
    m_phase.store(open + 1, std::memory_order_seq_cst);
    const auto out = [this] { return m_inside.load(std::memory_order_seq_cst) == 0; };
    while (!SpinThenYield(out, std::chrono::microseconds(20), std::chrono::microseconds(1000))) {
    }
}

void WorkerTeam::RunClaimed(int slot) {
    const int size = m_jobSize.load(std::memory_order_relaxed);
    int own = slot > 0 && slot < size ? slot : -1;
    for (;;) {
        int k = own;
        own = -1;
        if (k < 0 || m_claimed[k].exchange(true, std::memory_order_relaxed)) {
            // The others in order; each index is tried once by this scan,
            // so every index the threads leave is run by someone.
            for (;;) {
                k = m_next.fetch_add(1, std::memory_order_relaxed);
                if (k >= size) return;
                if (!m_claimed[k].exchange(true, std::memory_order_relaxed)) break;
            }
        }
        m_body(m_context, k, size);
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
    // An open job of this thread that it has not looked at, or the end of
    // the team. A job that leaves the thread out is passed over without
    // ending the wait, so that the thread sleeps once its spin is over.
    const auto ready = [&] {
        if (m_quit.load(std::memory_order_acquire)) return true;
        const std::uint32_t phase = m_phase.load(std::memory_order_acquire);
        if ((phase & 1) == 0 || phase == seen) return false;
        if (slot >= m_jobSize.load(std::memory_order_relaxed)) {
            seen = phase;
            return false;
        }
        return true;
    };
    Sleeper& sleeper = *m_sleepers[slot];
    for (;;) {
        if (!SpinThenYield(ready, kSpin, std::chrono::microseconds(0), &m_resting)) {
            std::unique_lock lock(m_mutex);
            sleeper.asleep = true;
            sleeper.cv.wait(lock, ready);
            sleeper.asleep = false;
        }
        if (m_quit.load(std::memory_order_acquire)) return;
        // Inside first, then the phase: either the owner sees this thread
        // inside and waits, or this thread sees the job closed.
        m_inside.fetch_add(1, std::memory_order_seq_cst);
        const std::uint32_t phase = m_phase.load(std::memory_order_seq_cst);
        if ((phase & 1) != 0 && phase != seen) {
            seen = phase;
            if (slot < m_jobSize.load(std::memory_order_relaxed)) RunClaimed(slot);
        }
        m_inside.fetch_sub(1, std::memory_order_release);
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
