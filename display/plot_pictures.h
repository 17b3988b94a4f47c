#pragma once

// The pictures of the profile and probe windows: what each drawing of such a
// window needs besides the display data, and the renderer it calls.
#include <QString>
#include <mutex>

#include "display/display.h"
#include "display/instrument_plots.h"
#include "solver/probes.h"

namespace aerostep {

// The profile of quantity Jg along the row (axis Row) or column of nodes
// nearest coordinate `at`, picked anew on the grid of every drawing's data,
// so that the line stays where it was asked for after a grid change.
class ProfilePicture final : public PlotPicture {
  public:
    ProfilePicture(int Jg, LineAxis axis, double at, const QString& quantityTitle)
        : m_Jg(Jg), m_axis(axis), m_at(at), m_title(quantityTitle) {}
    QSize Draw(QImage& picture, int W, int H, const DisplayData& data) override;
    bool DrawsAtPixelRatio() const override { return true; }

  private:
    const int m_Jg;
    const LineAxis m_axis;
    const double m_at;
    const QString m_title;
    std::mutex m_mutex;  // guards m_scratch
    InstrumentScratch m_scratch;
};

// The history of quantity Jg at probe `id` of `probes` (which outlives the
// picture). Each drawing brings the copy of the history up to date first.
class HistoryPicture final : public PlotPicture {
  public:
    HistoryPicture(const ProbeSet& probes, int id, int Jg, const QString& quantityTitle)
        : m_probes(probes), m_id(id), m_Jg(Jg), m_title(quantityTitle) {}
    QSize Draw(QImage& picture, int W, int H, const DisplayData& data) override;
    bool DrawsAtPixelRatio() const override { return true; }

  private:
    const ProbeSet& m_probes;
    const int m_id;
    const int m_Jg;
    const QString m_title;
    std::mutex m_mutex;  // guards m_history and m_scratch
    ProbeHistory m_history;
    InstrumentScratch m_scratch;
};

}  // namespace aerostep
