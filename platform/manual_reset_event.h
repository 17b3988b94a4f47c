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

  private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_signalled;
};

}  // namespace aerostep
