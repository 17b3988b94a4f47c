#include "solver/state_gate.h"

namespace aerostep {

void StateGate::Enter() {
    std::unique_lock lock(m_mutex);
    // A waiting holder goes first, so that a solver passing through its
    // checkpoints and waits at full speed never keeps a holder out.
    m_cv.wait(lock, [this] { return !m_held && m_waiting == 0; });
    m_inside = true;
}

void StateGate::Leave() {
    {
        std::lock_guard lock(m_mutex);
        m_inside = false;
    }
    m_cv.notify_all();
}

void StateGate::WaitOutside(ManualResetEvent& event) {
    const bool wasInside = m_inside;
    if (wasInside) Leave();
    event.Wait();
    if (wasInside) Enter();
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
        m_wanted.store(m_waiting > 0 ? 1 : 0, std::memory_order_release);
    }
    m_cv.notify_all();
}

}  // namespace aerostep
