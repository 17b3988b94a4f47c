#pragma once

#include <atomic>

#include "platform/manual_reset_event.h"

namespace aerostep {

// The flags and the event through which the interface thread steers the solver
// thread. Each command writes its flag before it sets RunEvent, so the solver
// thread sees the flag once it wakes.
//
// Whoever sets or resets RunEvent does it together with the flags it writes,
// under the event's lock, and a reset keeps the event set while a request is
// pending: so a pause never swallows a Start, Reset, Refresh or shutdown that
// came at the same moment (the solver would otherwise wait with the request
// unanswered).
struct SolverControl {
    ManualResetEvent RunEvent;            // the solver waits on it before every step
    std::atomic<int> Running{0};          // the computation is meant to run
    std::atomic<int> ResetRequest{0};     // re-initialise at the next pass
    std::atomic<int> RefreshRequest{1};   // redraw everything at the next pass
    std::atomic<int> m_notifyPending{0};  // a step notification is in flight
    std::atomic<int> m_refreshBusy{0};    // a Refresh hand-over is under way
    std::atomic<int> Quit{0};             // the solver thread is to end (stays set)

    // Stores value into flag and sets RunEvent.
    void Request(std::atomic<int>& flag, int value);
    // Running = 0, and RunEvent reset unless a reset, refresh or quit is pending.
    void PauseUnlessRequested();
    // RunEvent reset unless Running or a request is pending.
    void ResetEventUnlessWanted();
};

// The solver side of the four toolbar commands. The GUI also checks the Pause
// button on Reset; these touch only the shared flags and the event.
void StartCommand(SolverControl& c);
void PauseCommand(SolverControl& c);
void ResetCommand(SolverControl& c);
void RefreshCommand(SolverControl& c);

}  // namespace aerostep
