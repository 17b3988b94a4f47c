#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace aerostep {

// A team of threads for the parallel parts of one time step. Run executes one
// body on every member at once, the calling thread being member 0, and returns
// when every member has returned; between runs the other members sleep. Every
// member is told its index and the team's size, so a caller partitions its
// lines itself and the partition never depends on timing.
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

  private:
    using Body = void (*)(void* context, int member, int size);
    template <class F>
    static void Invoke(void* context, int member, int size) {
        (*static_cast<F*>(context))(member, size);
    }
    void RunOnAll(Body body, void* context);
    void Member(int member);
    void Stop();

    int m_size = 1;
    std::vector<std::thread> m_threads;

    // Guards everything below: the job in hand and the members' progress.
    std::mutex m_mutex;
    std::condition_variable m_start;  // a new job or the end of the team
    std::condition_variable m_done;   // the last member finished the job
    Body m_body = nullptr;
    void* m_context = nullptr;
    std::uint64_t m_generation = 0;
    int m_pending = 0;
    bool m_quit = false;
};

}  // namespace aerostep
