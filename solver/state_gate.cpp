#include "solver/state_gate.h"

namespace aerostep {

unsigned StateGate::Come() {
    std::unique_lock lock(m_mutex);
    // A waiting holder goes first, so that a solver passing through its
    // checkpoints and waits at full speed never keeps a holder out.
    m_cv.wait(lock, [this] { return !m_held && m_waiting == 0; });
    m_inside = true;
    return m_holds;
}

unsigned StateGate::Go() {
    unsigned holds = 0;
    {
        std::lock_guard lock(m_mutex);
        m_inside = false;
        holds = m_holds;
    }
    m_cv.notify_all();
    return holds;
}

bool StateGate::WaitOutside(ManualResetEvent& event) {
    if (!m_inside) {
        event.Wait();
        return false;
    }
    const unsigned before = Go();
    event.Wait();
    return Come() != before;
}

void StateGate::BeginHold() {
    std::unique_lock lock(m_mutex);
    ++m_waiting;
    m_wanted.store(1, std::memory_order_release);
    m_cv.wait(lock, [this] { return !m_inside && !m_held; });
    --m_waiting;
    m_held = true;
}

void StateGate::EndHold() {
    {
        std::lock_guard lock(m_mutex);
        m_held = false;
        ++m_holds;
        m_wanted.store(m_waiting > 0 ? 1 : 0, std::memory_order_release);
    }
    m_cv.notify_all();
}

}  // namespace aerostep
