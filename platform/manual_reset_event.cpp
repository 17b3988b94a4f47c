/*
 * One flag under one mutex: Wait tests it before blocking and leaves it as it finds it, so later
 * waiters pass too until Reset clears it.
 */
#include "platform/manual_reset_event.h"

namespace aerostep {

void ManualResetEvent::Set() {
    {
        std::lock_guard lock(m_mutex);
        m_signalled = true;
    }
    m_cv.notify_all();
}

void ManualResetEvent::Reset() {
    std::lock_guard lock(m_mutex);
    m_signalled = false;
}

void ManualResetEvent::Wait() {
    std::unique_lock lock(m_mutex);
    m_cv.wait(lock, [this] { return m_signalled; });
}

bool ManualResetEvent::IsSet() const {
    std::lock_guard lock(m_mutex);
    return m_signalled;
}

}  // namespace aerostep
