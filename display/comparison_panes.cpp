#include "display/comparison_panes.h"

#include <QPainter>
#include <QString>

#include "display/isoline_map.h"

namespace aerostep {

namespace {

void DrawTitle(QImage& picture, int W, const QString& title) {
    QPainter p(&picture);
    p.fillRect(0, 0, W, kComparePaneTitle, Qt::white);
    p.setPen(Qt::black);
    p.drawText(QRect(6, 0, W - 12, kComparePaneTitle), Qt::AlignVCenter | Qt::AlignLeft, title);
}

// The picture below the title strip, drawn by draw(pane, w, h).
template <class Draw>
void DrawBelowTitle(QImage& picture, int W, int H, Draw&& draw) {
    if (picture.width() < W || picture.height() < H || picture.format() != QImage::Format_RGB32)
        picture = QImage(std::max(W, 1), std::max(H, 1), QImage::Format_RGB32);
    picture.fill(Qt::white);
    const int h = H - kComparePaneTitle;
    if (W <= 0 || h <= 0) return;
    QImage pane(W, h, QImage::Format_RGB32);
    pane.fill(Qt::white);
    draw(pane, W, h);
    QPainter(&picture).drawImage(0, kComparePaneTitle, pane);
}

}  // namespace

void TakeSnapshot(const Comparison& c, ComparisonSnapshot& out) {
    out.count = c.Count();
    DisplayData* data[kMaxCompared] = {};
    for (int k = 0; k < out.count; ++k) {
        if (!out.data[k]) out.data[k] = std::make_unique<DisplayData>();
        const FlowState& s = c.State(k);
        CalcDisplayData(s, *out.data[k]);
        data[k] = out.data[k].get();
        out.method[k] = c.Method(k);
        out.Jt[k] = s.Jt;
        out.OutIndex[k] = s.OutIndex;
        out.Time[k] = s.Time;
        out.failed[k] = c.Failed(k);
    }
    ShareRanges(data, out.count);
}

void DrawSchemePane(QImage& picture, const ComparisonSnapshot& s, int k, ViewKind kind, int Jg,
                    int W, int H, const ColorScale& scale, NodePlane& nodes) {
    if (k < 0 || k >= s.count) return;
    DrawBelowTitle(picture, W, H, [&](QImage& pane, int w, int h) {
        if (kind == Surface) {
            ViewSettings view = SharedViewSettings().Load();
            // A pane is wider than high: the surface in its middle.
            view.centre = QPoint(w / 2, h / 2);
            DrawSurface(pane, w, h, Jg, Surface, 0, view, *s.data[k], scale, nodes);
        } else {
            DrawIsolineMap(pane, w, h, Jg, *s.data[k], scale);
        }
    });
    DrawTitle(picture, W,
              QString::fromUtf8(MethodName(s.method[k])) +
                  QString("   Jt=%1   Time=%2").arg(s.Jt[k]).arg(s.Time[k], 0, 'g', 6) +
                  (s.failed[k] ? QString::fromUtf8("   (ошибка)") : QString()));
}

void DrawDifferencePane(QImage& picture, const ComparisonSnapshot& s, int a, int b, int Jg, int W,
                        int H, DifferenceField& scratch) {
    if (a < 0 || b < 0 || a >= s.count || b >= s.count) return;
    CalcDifference(*s.data[a], *s.data[b], Jg, scratch);
    DrawBelowTitle(picture, W, H,
                   [&](QImage& pane, int w, int h) { DrawDifferenceMap(pane, w, h, scratch); });
    DrawTitle(picture, W,
              QString::fromUtf8("%1: %2 − %3")
                  .arg(QString::fromUtf8(QuantitySymbol(Jg)))
                  .arg(QString::fromUtf8(MethodName(s.method[a])))
                  .arg(QString::fromUtf8(MethodName(s.method[b]))));
}

}  // namespace aerostep
