#pragma once

// The profile picture and the probe-history picture: the line plot with
// their data, titles and axes.
#include <QImage>
#include <QString>

#include "display/line_plot.h"
#include "display/profiles.h"
#include "solver/probes.h"

namespace aerostep {

// Quantity Jg of the profile as a series against the coordinate along the
// line; a break wherever two consecutive points are not neighbouring nodes.
void ProfileSeries(const Profile& profile, int Jg, PlotSeries& out);
// Quantity Jg of the history against Time.
void HistorySeries(const ProbeHistory& history, int Jg, PlotSeries& out);

// The plot of a profile: the title "<quantityTitle>: профиль по x при y = <y>"
// (or "по y при x = <x>"), the horizontal axis the whole line 0 .. length
// ("x" or "y"), the free-stream value dashed.
LinePlot ProfilePlot(const Profile& profile, int Jg, const QString& quantityTitle,
                     double freeStream);
// The plot of a history: "<quantityTitle> в точке x = <x>, y = <y>",
// against "Time" over the samples held.
LinePlot HistoryPlot(const ProbeInfo& probe, int Jg, const QString& quantityTitle,
                     double freeStream);

// What one drawing reuses from the last: the profile and the series.
struct InstrumentScratch {
    Profile profile;
    PlotSeries series;
};

// The whole profile picture of quantity Jg along `line` of `d`, in the W x H
// area at the top-left corner of `picture`. Returns the frame drawn.
PlotFrame DrawProfilePicture(QImage& picture, int W, int H, const DisplayData& d,
                             const NodeLine& line, int Jg, const QString& quantityTitle,
                             InstrumentScratch& scratch);
// The whole history picture of quantity Jg; freeStream as in DisplayData.
PlotFrame DrawHistoryPicture(QImage& picture, int W, int H, const ProbeHistory& history, int Jg,
                             const QString& quantityTitle, double freeStream,
                             InstrumentScratch& scratch);

}  // namespace aerostep
