#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "dialogs/analysis_dialog.h"
#include "display/display.h"
#include "solver/grid_geometry.h"
#include "solver/probes.h"

namespace aerostep {

class CMainFrame;
class PlotWindow;

// The instruments of the main frame: the probes the solver records, and the
// profile and probe windows with the dialogs that open them. Interface
// thread only (the probes themselves are read and written as probes.h says).
class Instruments : public QObject {
    Q_OBJECT
  public:
    explicit Instruments(CMainFrame* frame);

    // The probes; the solver records them (Data::SetProbes). They outlive the
    // solver thread: the frame stops it before its children go.
    ProbeSet& Probes() { return m_probes; }

    // The commands of the Analysis menu: the dialog, then the window.
    void AskProfile(LineAxis axis);
    void AskProbe();

    // A profile window of quantity Jg along the row (Row) or column of nodes
    // nearest coordinate `at`; null when the line misses the fluid of the
    // current grid or the window could not be built.
    PlotWindow* OpenProfile(int Jg, LineAxis axis, double at);
    // The same through array row (column) `index`: the line that Shift and a
    // drag across an isoline map pick.
    PlotWindow* OpenProfileThrough(int Jg, LineAxis axis, int index);
    // A new probe at (x, y) and its window, the history of quantity Jg; null
    // (after a message) when every probe is in use. The probe goes when its
    // window closes.
    PlotWindow* OpenProbe(int Jg, double x, double y);

    // The grid of the display data shown now.
    ChannelGrid Grid() const;

  private:
    PlotWindow* OpenWindow(std::shared_ptr<PlotPicture> plot, const QString& title,
                           std::function<void()> onClose = {});

    CMainFrame* m_frame;
    ProbeSet m_probes;
    // What the dialogs show first: the last choice, else the active quantity
    // and the middle of the channel.
    AnalysisChoice m_last;
    bool m_asked = false;
};

}  // namespace aerostep
