/*
 * Opens plot windows for profiles along a grid line and for probe histories. Each Ask method runs
 * a modal dialog on the grid shown now and passes an accepted choice to the matching Open method,
 * which checks it, builds a picture and leaves the window to OpenWindow. The dialogs share m_last,
 * so a quantity chosen for a probe is offered for the next profile too. A probe is registered
 * before its window exists, and the window is given a callback that removes it.
 */
#include "ui/instruments.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include "display/format_g.h"
#include "display/plot_pictures.h"
#include "display/profiles.h"
#include "resources/strings.h"
#include "ui/main_frame.h"
#include "ui/message_box.h"
#include "ui/plot_window.h"
#include "ui/window_layout.h"

namespace aerostep {

Instruments::Instruments(CMainFrame* frame) : QObject(frame), m_frame(frame) {}

ChannelGrid Instruments::Grid() const {
    return ChannelGridOf(m_frame->Disp().Snapshot()->grid);
}

void Instruments::AskProfile(LineAxis axis) {
    const bool row = axis == LineAxis::Row;
    const ChannelGrid grid = Grid();
    // Until a dialog has been accepted this is refilled every time, so it follows the active
    // quantity and the current grid; a channel of 4 by 1 starts at x = 2, y = 0.5.
    if (!m_asked) m_last = {m_frame->m_activeJg, grid.Lx / 2, grid.Ly / 2, {}, {}};
    AnalysisDialog dialog(row ? AnalysisAsk::ProfileAlongX : AnalysisAsk::ProfileAlongY, grid,
                          m_last, m_frame);
    if (dialog.exec() != QDialog::Accepted) return;
    const AnalysisChoice& c = dialog.Choice();
    // Stored before the window opens, so a choice that gives none is still offered next time. Only
    // the coordinate asked for changes: a row sets y and keeps x for a later column or probe.
    m_last.Jg = c.Jg;
    (row ? m_last.y : m_last.x) = row ? c.y : c.x;
    m_asked = true;
    OpenProfile(c.Jg, axis, row ? c.y : c.x);
}

void Instruments::AskProbe() {
    const ChannelGrid grid = Grid();
    if (!m_asked) m_last = {m_frame->m_activeJg, grid.Lx / 2, grid.Ly / 2, {}, {}};
    AnalysisDialog dialog(AnalysisAsk::Probe, grid, m_last, m_frame);
    if (dialog.exec() != QDialog::Accepted) return;
    const AnalysisChoice& c = dialog.Choice();
    m_last.Jg = c.Jg, m_last.x = c.x, m_last.y = c.y;
    m_asked = true;
    OpenProbe(c.Jg, c.x, c.y);
}

PlotWindow* Instruments::OpenProfile(int Jg, LineAxis axis, double at) {
    const QString quantity = res::QuantityTitle(Jg);
    if (quantity.isEmpty()) return nullptr;
    Profile line;
    line.line = PickNodeLine(Grid(), axis, at);
    if (line.line.place != LinePlace::Fluid) return nullptr;
    // Only the title of this plot is used, so the line needs no values yet.
    const QString title = ProfilePlot(line, Jg, quantity, 0.0).title;
    return OpenWindow(std::make_shared<ProfilePicture>(Jg, axis, at, quantity), title);
}

PlotWindow* Instruments::OpenProfileThrough(int Jg, LineAxis axis, int index) {
    const NodeLine line = NodeLineThrough(Grid(), axis, index);
    if (line.place != LinePlace::Fluid) return nullptr;
    // The node's coordinate lies inside its cell: the same line again.
    return OpenProfile(Jg, axis, line.position);
}

PlotWindow* Instruments::OpenProbe(int Jg, double x, double y) {
    const QString quantity = res::QuantityTitle(Jg);
    if (quantity.isEmpty()) return nullptr;
    // Add gives 0 when no probe is free; another id stays taken until Remove.
    const int id = m_probes.Add(x, y);
    if (id == 0) {
        AppMessageBox(m_frame, QString::fromUtf8("Все %1 зондов уже заняты: закройте окно "
                                                 "одного из них и повторите.")
                                   .arg(kMaxProbes));
        return nullptr;
    }
    ProbeInfo info;
    info.x = x, info.y = y;
    const QString title = HistoryPlot(info, Jg, quantity, 0.0).title;
    return OpenWindow(std::make_shared<HistoryPicture>(m_probes, id, Jg, quantity), title,
                      [this, id] { m_probes.Remove(id); });
}

PlotWindow* Instruments::OpenWindow(std::shared_ptr<PlotPicture> plot, const QString& title,
                                    std::function<void()> onClose) {
    auto* w = new PlotWindow(m_frame, std::move(plot), std::move(onClose));
    // In the free space of the area, not over the window opened last.
    std::vector<QRect> taken;
    for (QMdiSubWindow* s : m_frame->MdiArea()->subWindowList(QMdiArea::CreationOrder))
        if (s->isVisible() && !s->isMinimized()) taken.push_back(s->geometry());
    const QRect rect =
        FreePlace(m_frame->m_childRect.size(), m_frame->MdiArea()->viewport()->rect(), taken,
                  m_frame->m_childRect.topLeft());
    if (!w->Create(title, rect, m_frame->m_childShow == 3)) {
        delete w;
        return nullptr;
    }
    m_frame->MdiArea()->setActiveSubWindow(w);
    w->raise();
    return w;
}

}  // namespace aerostep
