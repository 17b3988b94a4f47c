#pragma once

// The picture of the run's history: four line plots against Jt in a 2 x 2
// grid, the residuals on a logarithmic scale (their decimal logarithm) at the
// top, the mass and the energy in the channel at the bottom.
#include <QImage>
#include <mutex>

#include "display/display.h"
#include "display/line_plot.h"
#include "solver/run_history.h"

namespace aerostep {

// What the four plots show, in their order (left to right, top to bottom).
enum class HistoryValue { ResidualL1 = 0, ResidualMax = 1, Mass = 2, Energy = 3 };
inline constexpr int kHistoryPlots = 4;

// One value of the rows against Jt; the residuals as lg of the value (a
// residual that is not positive, as at a standstill, breaks the line).
void RunHistorySeries(const std::vector<HistoryRow>& rows, HistoryValue value, PlotSeries& out);
// The plot's title and labels.
LinePlot RunHistoryPlot(HistoryValue value);

// The whole picture in the W x H area at the top-left corner of `picture`.
void DrawRunHistory(QImage& picture, int W, int H, const std::vector<HistoryRow>& rows,
                    PlotSeries& scratch);

// The history window's picture: each drawing brings its copy of `history`
// (which outlives the picture) up to date first.
class RunHistoryPicture final : public PlotPicture {
  public:
    explicit RunHistoryPicture(const RunHistory& history) : m_history(history) {}
    QSize Draw(QImage& picture, int W, int H, const DisplayData& data) override;
    bool DrawsAtPixelRatio() const override { return true; }

  private:
    const RunHistory& m_history;
    std::mutex m_mutex;  // guards m_copy and m_series
    HistoryCopy m_copy;
    PlotSeries m_series;
};

}  // namespace aerostep
