/*
 * Turns a profile or a probe history into a finished line picture. One pair of functions fills a
 * PlotSeries with the numbers, another builds the LinePlot with titles, axis names and reference
 * value, and the two Draw functions pass both to DrawLinePlot. The series lives in the caller's
 * InstrumentScratch and is overwritten by each drawing, so concurrent drawings need separate
 * scratches.
 */
#include "display/instrument_plots.h"

#include "display/format_g.h"

namespace aerostep {

namespace {

// Six significant digits with a '.' in every locale: 0.1234567 becomes "0.123457".
QString Number(double v) {
    return QString::fromStdString(FormatG(v));
}

bool ValidQuantity(int Jg) {
    return Jg >= 0 && Jg < kQuantityCount;
}

}  // namespace

void ProfileSeries(const Profile& profile, int Jg, PlotSeries& out) {
    // Clearing comes before the index check, so a bad Jg leaves an empty series, not the previous
    // drawing's points.
    out.Clear();
    if (!ValidQuantity(Jg)) return;
    for (std::size_t k = 0; k < profile.points.size(); ++k) {
        const ProfilePoint& point = profile.points[k];
        // Nodes 4, 5, 9 give a break before 9, since 9 != 5 + 1; the first point has no
        // predecessor to compare.
        if (k > 0 && point.node != profile.points[k - 1].node + 1) out.Break();
        out.Add(point.s, point.values[Jg]);
    }
}

void HistorySeries(const ProbeHistory& history, int Jg, PlotSeries& out) {
    out.Clear();
    if (!ValidQuantity(Jg)) return;
    for (const ProbeSample& sample : history.samples) out.Add(sample.Time, sample.values[Jg]);
}

LinePlot ProfilePlot(const Profile& profile, int Jg, const QString& quantityTitle,
                     double freeStream) {
    LinePlot plot;
    const bool row = profile.line.axis == LineAxis::Row;
    plot.title = quantityTitle +
                 (row ? QString::fromUtf8(": профиль по x при y = ")
                      : QString::fromUtf8(": профиль по y при x = ")) +
                 Number(profile.line.position);
    plot.axisLabel = row ? QStringLiteral("x") : QStringLiteral("y");
    plot.valueLabel = QString::fromLatin1(QuantitySymbol(Jg));
    // LayoutLinePlot takes this range over the points' own extent only while length is finite and
    // above 0.
    plot.from = 0.0, plot.to = profile.length;
    plot.reference = freeStream;
    plot.referenceLabel = QString::fromUtf8("набегающий поток");
    return plot;
}

LinePlot HistoryPlot(const ProbeInfo& probe, int Jg, const QString& quantityTitle,
                     double freeStream) {
    LinePlot plot;
    plot.title = quantityTitle + QString::fromUtf8(" в точке x = ") + Number(probe.x) +
                 QStringLiteral(", y = ") + Number(probe.y);
    plot.axisLabel = QStringLiteral("Time");
    plot.valueLabel = QString::fromLatin1(QuantitySymbol(Jg));
    plot.reference = freeStream;
    plot.referenceLabel = QString::fromUtf8("набегающий поток");
    return plot;
}

PlotFrame DrawProfilePicture(QImage& picture, int W, int H, const DisplayData& d,
                             const NodeLine& line, int Jg, const QString& quantityTitle,
                             InstrumentScratch& scratch) {
    // Must run first: the series and the plot's title and range are both read from
    // scratch.profile.
    ExtractProfile(d, line, scratch.profile);
    ProfileSeries(scratch.profile, Jg, scratch.series);
    // The check guards the array read; with a bad Jg the empty series and reference 0 give a value
    // axis of -1 to 1.
    const double freeStream = ValidQuantity(Jg) ? d.freeStream[Jg] : 0.0;
    return DrawLinePlot(picture, W, H, ProfilePlot(scratch.profile, Jg, quantityTitle, freeStream),
                        scratch.series);
}

PlotFrame DrawHistoryPicture(QImage& picture, int W, int H, const ProbeHistory& history, int Jg,
                             const QString& quantityTitle, double freeStream,
                             InstrumentScratch& scratch) {
    // Only scratch.series is used here; scratch.profile keeps its contents.
    HistorySeries(history, Jg, scratch.series);
    return DrawLinePlot(picture, W, H, HistoryPlot(history.info, Jg, quantityTitle, freeStream),
                        scratch.series);
}

}  // namespace aerostep
