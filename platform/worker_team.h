#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace aerostep {

// A team of threads for the parallel parts of one time step. Run executes one
// body on every member at once, the calling thread being member 0, and returns
// when every member has returned. Every member is told its index and the
// team's size, so a caller partitions its lines itself and the partition never
// depends on timing.
//
// Between runs a member waits for the next one by spinning for a short,
// bounded time (the runs of one time step follow each other within
// microseconds, and waking a sleeping thread costs tens of them), then sleeps
// on a condition variable: a paused or idle solver keeps no core busy, and on
// a loaded machine a member that lost its core costs the others no more than
// the bound.
//
// A team belongs to one owner thread: only that thread calls Run and Resize.
class WorkerTeam {
  public:
    explicit WorkerTeam(int size = 1);
    WorkerTeam(const WorkerTeam&) = delete;
    WorkerTeam& operator=(const WorkerTeam&) = delete;
    ~WorkerTeam();

    // Sets the number of members, at least 1 (1: the owner alone, no threads).
    void Resize(int size);
    int Size() const { return m_size; }

    // Runs body(member, size) on members 0 .. size - 1.
    template <class F>
    void Run(F&& body) {
        if (m_size == 1) {
            body(0, 1);
            return;
        }
        RunOnAll(&Invoke<F>, &body);
    }

    // Lines lo..hi divided into Size() contiguous parts as equal as possible;
    // the part of `member`, as a closed range (empty when first > last).
    struct Range {
        int first;
        int last;
    };
    static Range Part(int lo, int hi, int member, int size);

    // How long a waiting member spins before it sleeps.
    static constexpr int kSpinMicroseconds = 50;

  private:
    using Body = void (*)(void* context, int member, int size);
    template <class F>
    static void Invoke(void* context, int member, int size) {
        (*static_cast<F*>(context))(member, size);
    }
    void RunOnAll(Body body, void* context);
    void Member(int member, std::uint64_t seen);
    void Stop();

    int m_size = 1;
    std::vector<std::thread> m_threads;

    // The job in hand, written by the owner before it publishes a new
    // generation and read by the members after they see it.
    Body m_body = nullptr;
    void* m_context = nullptr;
    std::atomic<std::uint64_t> m_generation{0};
    std::atomic<int> m_pending{0};  // members other than the owner still running the job
    std::atomic<bool> m_quit{false};

    // Sleeping: m_start wakes members for a new job or the end of the team,
    // m_done the owner when the last member finished. A new generation and
    // the last decrement of m_pending happen under m_mutex, so that a thread
    // that tests its condition under the lock and then sleeps cannot miss them.
    std::mutex m_mutex;
    std::condition_variable m_start;
    std::condition_variable m_done;
    int m_sleepers = 0;  // members asleep on m_start, under m_mutex
};

}  // namespace aerostep
