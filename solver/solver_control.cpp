#include "solver/solver_control.h"

namespace aerostep {

void StartCommand(SolverControl& c) {
    c.Running = 1;
    c.RunEvent.Set();
}

void PauseCommand(SolverControl& c) {
    c.Running = 0;
    c.RunEvent.Reset();
}

void ResetCommand(SolverControl& c) {
    c.ResetRequest = 1;
    c.RunEvent.Set();
}

void RefreshCommand(SolverControl& c) {
    if (c.m_refreshBusy != 0) return;
    c.m_refreshBusy = 1;
    c.RefreshRequest = 1;
    c.RunEvent.Set();
    c.m_refreshBusy = 0;
}

}  // namespace aerostep
