#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace aerostep {

// A team of threads for the parallel parts of one time step. Run executes one
// body for every member index at once, the calling thread being member 0, and
// returns when every one has returned. Every body is told its member index and
// the team's size, so a caller partitions its lines itself and the partition
// never depends on timing.
//
// Thread k of the team claims index k first, so that an index's data stay
// in the cache of the same core from run to run; an index whose thread has
// not woken yet goes to whichever thread claims it first (the owner, done
// with member 0, claims them too), so a thread that is slow to wake holds
// up no one. The index, not the thread, names a member's work arrays. One thread may run several
// indices one after the other, but only once one of them has returned: a thread holds one
// unfinished index at a time and the team has a thread for every index, so a
// body may wait for another's progress as long as that progress does not
// wait for the waiting body to return.
//
// Between runs a member spins for a short, bounded time (the runs of a step,
// and the steps, follow each other closely, and waking a sleeping thread
// costs tens of microseconds), then sleeps on a condition variable: a paused
// or idle solver keeps no core busy.
//
// A team may hold more threads than it uses: Use changes the members of the
// next runs without starting or ending a thread, and the threads left out
// sleep through the runs.
//
// A team belongs to one owner thread: only that thread calls Run, Resize
// and Use.
class WorkerTeam {
  public:
    explicit WorkerTeam(int size = 1);
    WorkerTeam(const WorkerTeam&) = delete;
    WorkerTeam& operator=(const WorkerTeam&) = delete;
    ~WorkerTeam();

    // Sets the number of threads, at least 1 (1: the owner alone, no
    // threads), and uses them all.
    void Resize(int size);
    // Members of the next runs: 1 .. Capacity().
    void Use(int size);
    int Size() const { return m_size; }
    int Capacity() const { return static_cast<int>(m_threads.size()) + 1; }

    // Lets the members sleep at once once they are done with the last run
    // instead of spinning for the next: for runs that come in bursts far
    // apart, between which spinning members would only take the cores from
    // other threads. The next run wakes them as usual.
    void Rest() { m_resting.store(true, std::memory_order_relaxed); }

    // Runs body(member, size) on members 0 .. size - 1.
    template <class F>
    void Run(F&& body) {
        if (m_size == 1) {
            body(0, 1);
            return;
        }
        RunOnAll(&Invoke<std::remove_reference_t<F>>, &body);
    }

    // Lines lo..hi divided into Size() contiguous parts as equal as possible;
    // the part of `member`, as a closed range (empty when first > last).
    struct Range {
        int first;
        int last;
    };
    static Range Part(int lo, int hi, int member, int size);

    // How long a waiting member spins before it sleeps, and the owner for
    // the end of a run.
    static constexpr int kSpinMicroseconds = 300;

  private:
    using Body = void (*)(void* context, int member, int size);
    template <class F>
    static void Invoke(void* context, int member, int size) {
        (*static_cast<F*>(context))(member, size);
    }
    void RunOnAll(Body body, void* context);
    void Member(int slot, std::uint32_t seen);
    // Claims and runs indices of the job in hand until none is left, index
    // `slot` first.
    void RunClaimed(int slot);
    void Stop();
    static constexpr int kMaxSize = 0xffff;

    int m_size = 1;
    std::vector<std::thread> m_threads;

    // The job in hand: written by the owner while no member looks at a job
    // (the phase is closed and m_inside is 0), read by the members inside it.
    Body m_body = nullptr;
    void* m_context = nullptr;
    // Atomic, as a waiting member reads it to tell a job that leaves it out
    // before it looks at the job.
    std::atomic<int> m_jobSize{1};
    // Odd while a job is open, even between jobs; each job adds 2.
    std::atomic<std::uint32_t> m_phase{0};
    // Members looking at the open job: the owner closes the phase, then
    // waits for none to be inside before it writes the next job.
    std::atomic<int> m_inside{0};
    std::atomic<int> m_next{1};  // the next index to try to claim, in order
    // Whether index k of the job is claimed, by its own thread or in order.
    std::unique_ptr<std::atomic<bool>[]> m_claimed;
    std::atomic<int> m_pending{0};  // indices 1.. not yet finished
    std::atomic<bool> m_quit{false};
    std::atomic<bool> m_resting{false};  // see Rest; cleared by the next run

    // Sleeping: each thread sleeps on its own condition variable, so that the
    // owner wakes just the threads that sleep; m_done wakes the owner
    // when the last index finished. A new phase and the last decrement
    // of m_pending happen under m_mutex, so that a thread that tests its
    // condition under the lock and then sleeps cannot miss them.
    struct Sleeper {
        std::condition_variable cv;
        bool asleep = false;  // under m_mutex
    };
    std::mutex m_mutex;
    std::vector<std::unique_ptr<Sleeper>> m_sleepers;  // by thread slot; slot 0 is the owner
    std::condition_variable m_done;
};

// Uses `size` members of `team` while it lives, then the members before.
class ScopedUse {
  public:
    ScopedUse(WorkerTeam& team, int size) : m_team(team), m_size(team.Size()) { team.Use(size); }
    ScopedUse(const ScopedUse&) = delete;
    ScopedUse& operator=(const ScopedUse&) = delete;
    ~ScopedUse() { m_team.Use(m_size); }

  private:
    WorkerTeam& m_team;
    int m_size;
};

}  // namespace aerostep
