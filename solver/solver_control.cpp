/*
 * Turns the toolbar commands into request flags, written inside the same RunEvent.Update call that
 * decides whether the event is set or reset.
 */
#include "solver/solver_control.h"

namespace aerostep {

void SolverControl::Request(std::atomic<int>& flag, int value) {
    RunEvent.Update([&] {
        flag = value;
        return 1;
    });
}

// Running drops to 0 even with a request pending; the -1 then withholds only the reset, so the
// solver still wakes for that request.
void SolverControl::PauseUnlessRequested() {
    RunEvent.Update([&] {
        Running = 0;
        return ResetRequest != 0 || RefreshRequest != 0 || Quit != 0 ? -1 : 0;
    });
}

void SolverControl::ResetEventUnlessWanted() {
    RunEvent.Update([&] {
        return Running != 0 || ResetRequest != 0 || RefreshRequest != 0 || Quit != 0 ? -1 : 0;
    });
}

void StartCommand(SolverControl& c) {
    c.Request(c.Running, 1);
}

void PauseCommand(SolverControl& c) {
    c.PauseUnlessRequested();
}

void ResetCommand(SolverControl& c) {
    c.Request(c.ResetRequest, 1);
}

void RefreshCommand(SolverControl& c) {
    if (c.m_refreshBusy != 0) return;
    c.m_refreshBusy = 1;
    c.Request(c.RefreshRequest, 1);
    c.m_refreshBusy = 0;
}

}  // namespace aerostep
