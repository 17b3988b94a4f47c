#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <utility>

#include "platform/manual_reset_event.h"

namespace aerostep {

// Hands the flow state between the solver thread and another thread (the
// interface thread saving or restoring a run). The solver thread is inside
// the state while it runs a pass; it steps out while it waits on RunEvent, at
// the checkpoint between two time steps when another thread has asked for the
// state, and whenever its loop is not running. Hold runs a function while the
// solver thread is out, and the solver thread comes back in only after it.
//
// So a holder waits at most for the rest of one pass of a running solver
// (one time step and its drawing), and not at all for a paused or stopped
// one; the run stands still only for what the holder does. Nothing here waits
// for the holder's thread, so holding never deadlocks with the solver's
// queued calls to the interface thread.
class StateGate {
  public:
    StateGate() = default;
    StateGate(const StateGate&) = delete;
    StateGate& operator=(const StateGate&) = delete;

    // Solver thread. Enter waits while another thread holds the state or
    // waits for it; Leave lets the state go.
    void Enter();
    void Leave();
    // Between two time steps: steps out and back in when another thread
    // asks for the state; otherwise only an atomic load.
    void Checkpoint() {
        if (m_inside && m_wanted.load(std::memory_order_acquire) != 0) {
            Leave();
            Enter();
        }
    }
    // event.Wait() with the state let go; inside afterwards only if inside before.
    void WaitOutside(ManualResetEvent& event);

    // Any thread but the solver thread: runs f() once the solver thread is
    // out of the state, keeps it out until f returns, and returns f's result.
    template <class F>
    decltype(auto) Hold(F&& f) {
        struct Release {
            StateGate& gate;
            ~Release() { gate.EndHold(); }
        };
        BeginHold();
        Release release{*this};
        return std::forward<F>(f)();
    }

  private:
    void BeginHold();
    void EndHold();

    std::mutex m_mutex;
    std::condition_variable m_cv;
    // Written by the solver thread under m_mutex; read by it freely, by
    // others under m_mutex.
    bool m_inside = false;
    // Guarded by m_mutex: a holder is running, and holders still waiting.
    bool m_held = false;
    int m_waiting = 0;
    // Some thread holds the state or waits for it (m_held || m_waiting > 0),
    // for the checkpoint to read without the lock.
    std::atomic<int> m_wanted{0};
};

}  // namespace aerostep
