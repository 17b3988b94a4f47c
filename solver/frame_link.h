#pragma once

#include <string>

namespace aerostep {

// What the solver thread asks of the main frame. The GUI implements it, and so
// do aerostep-batch and the tests. Every call comes from the solver thread and
// must not wait for the interface thread.
class FrameLink {
  public:
    virtual ~FrameLink() = default;

    // Sets the caption from the method name, Jt, Time and Lt.
    virtual void UpdateCaption() = 0;
    // Recomputes the display quantities and redraws every open picture.
    virtual void UpdateAllPictures() = 0;
    // Posts the step notification; its handler updates the caption and then
    // clears SolverControl::m_notifyPending. At most one is in flight.
    virtual void PostNotification() = 0;
    // Shows the Pause button of the toolbar pressed.
    virtual void ShowPausePressed() = 0;
    // Shows a failure message (OK button); returns without waiting for it.
    virtual void ShowMessage(const std::string& text) = 0;
    // The cores that the frame's own work in flight holds now (the drawing
    // of the last output instant, which goes on beside the steps): the next
    // step leaves them to it. Read by the solver thread before every step.
    virtual int CoresInUse() const { return 0; }
};

}  // namespace aerostep
