#pragma once

#include <condition_variable>
#include <mutex>

namespace aerostep {

// An event that stays signalled until it is reset: every waiter passes while it
// is set, and a Set before a Wait is never lost.
class ManualResetEvent {
  public:
    explicit ManualResetEvent(bool signalled = false) : m_signalled(signalled) {}
    ManualResetEvent(const ManualResetEvent&) = delete;
    ManualResetEvent& operator=(const ManualResetEvent&) = delete;

    void Set();
    void Reset();
    void Wait();
    bool IsSet() const;

    // Runs f() under the event's lock, so that what f stores and the event's
    // new state change together for every other user of the event. f returns
    // 1 to set the event, 0 to reset it, or -1 to leave it as it is.
    template <class F>
    void Update(F f) {
        std::unique_lock lock(m_mutex);
        const int state = f();
        if (state < 0) return;
        m_signalled = state != 0;
        lock.unlock();
        if (state) m_cv.notify_all();
    }

  private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_signalled;
};

}  // namespace aerostep
