#include "platform/worker_team.h"

#include <algorithm>

#include "platform/cpu_state.h"

namespace aerostep {

WorkerTeam::WorkerTeam(int size) {
    Resize(size);
}

WorkerTeam::~WorkerTeam() {
    Stop();
}

void WorkerTeam::Resize(int size) {
    size = std::max(size, 1);
    if (size == m_size && static_cast<int>(m_threads.size()) == size - 1) return;
    Stop();
    m_size = size;
    m_quit = false;
    m_threads.reserve(size - 1);
    for (int member = 1; member < size; ++member)
        m_threads.emplace_back([this, member] { Member(member); });
}

void WorkerTeam::Stop() {
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_start.notify_all();
    for (std::thread& t : m_threads) t.join();
    m_threads.clear();
    m_size = 1;
}

void WorkerTeam::RunOnAll(Body body, void* context) {
    {
        std::lock_guard lock(m_mutex);
        m_body = body;
        m_context = context;
        m_pending = m_size - 1;
        ++m_generation;
    }
    m_start.notify_all();
    body(context, 0, m_size);
    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [this] { return m_pending == 0; });
}

void WorkerTeam::Member(int member) {
    // Threads started after the GUI libraries' set-up inherit dirty upper
    // vector registers, which slows the maths library.
    ClearUpperVectorState();
    std::uint64_t seen = 0;
    for (;;) {
        Body body;
        void* context;
        int size;
        {
            std::unique_lock lock(m_mutex);
            m_start.wait(lock, [&] { return m_quit || m_generation != seen; });
            if (m_quit) return;
            seen = m_generation;
            body = m_body;
            context = m_context;
            size = m_size;
        }
        body(context, member, size);
        bool last;
        {
            std::lock_guard lock(m_mutex);
            last = --m_pending == 0;
        }
        if (last) m_done.notify_one();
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
