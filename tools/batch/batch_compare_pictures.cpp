#include "tools/batch/batch_compare_pictures.h"

#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <cstdio>

#include "display/isoline_map.h"
#include "display/quantities.h"
#include "platform/atomic_file.h"
#include "tools/batch/batch_compare.h"
#include "tools/batch/batch_options.h"

namespace aerostep::batch {

namespace {

const char* KindName(ViewKind kind) {
    return kind == Isolines ? "isolines" : kind == Surface ? "surface" : "stereo";
}

const char* FileSymbol(int Jg) {
    return Jg == QU ? "U" : QuantitySymbol(Jg);
}

std::string InstantSuffix(std::uint64_t instant) {
    if (instant == 0) return ".png";
    char text[32];
    std::snprintf(text, sizeof text, "-N%06llu.png", static_cast<unsigned long long>(instant));
    return text;
}

// A white strip with `title` in black, above a pane.
void DrawTitle(QImage& picture, int x, int w, const QString& title) {
    QPainter p(&picture);
    p.fillRect(x, 0, w, kPaneTitle, Qt::white);
    p.setPen(Qt::black);
    p.drawText(QRect(x + 6, 0, w - 12, kPaneTitle), Qt::AlignVCenter | Qt::AlignLeft, title);
}

QString SchemeTitle(const FlowState& s, int method, bool failed) {
    return QString::fromUtf8(MethodName(method)) +
           QString("   Jt=%1   Time=%2").arg(s.Jt.load()).arg(s.Time.load(), 0, 'g', 6) +
           (failed ? QString::fromUtf8("   (ошибка)") : QString());
}

}  // namespace

std::string ComparePictureName(const PictureView& view, std::uint64_t instant) {
    return std::string("compare-") + FileSymbol(view.Jg) + "-" + KindName(view.kind) +
           InstantSuffix(instant);
}

std::string DifferencePictureName(int Jg, int methodA, int methodB, std::uint64_t instant) {
    return std::string("diff-") + FileSymbol(Jg) + "-" + SchemeCliName(methodA) + "-" +
           SchemeCliName(methodB) + InstantSuffix(instant);
}

ComparePictureWriter::ComparePictureWriter(const PictureOptions& options) : m_options(options) {
    BuildColorScale(m_scale);
}

QImage ComparePictureWriter::SideBySide(const Comparison& c, const PictureView& view) {
    const int W = m_options.width, H = m_options.height, n = c.Count();
    QImage picture(W * n, H + kPaneTitle, QImage::Format_RGB32);
    picture.fill(Qt::white);
    ViewSettings settings = SharedViewSettings().Load();
    for (int k = 0; k < n; ++k) {
        QImage pane(W, H, QImage::Format_RGB32);
        pane.fill(Qt::white);
        if (view.kind == Isolines) {
            DrawIsolineMap(pane, W, H, view.Jg, *m_data[k], m_scale);
        } else {
            // A stereogram pair would not fit a pane: its surface instead.
            const int r = std::min(W / 2, H / 2);
            settings.centre = QPoint(r, r);
            DrawSurface(pane, W, H, view.Jg, Surface, 0, settings, *m_data[k], m_scale, *m_nodes);
        }
        QPainter(&picture).drawImage(k * W, kPaneTitle, pane);
        DrawTitle(picture, k * W, W, SchemeTitle(c.State(k), c.Method(k), c.Failed(k)));
    }
    // Thin grey lines between the panes.
    QPainter p(&picture);
    p.setPen(QColor(160, 160, 160));
    for (int k = 1; k < n; ++k) p.drawLine(k * W, 0, k * W, H + kPaneTitle);
    return picture;
}

QImage ComparePictureWriter::Difference(const Comparison& c, int a, int b, int Jg) {
    const int W = m_options.width, H = m_options.height;
    QImage picture(W, H + kPaneTitle, QImage::Format_RGB32);
    picture.fill(Qt::white);
    CalcDifference(*m_data[a], *m_data[b], Jg, *m_difference);
    QImage pane(W, H, QImage::Format_RGB32);
    pane.fill(Qt::white);
    DrawDifferenceMap(pane, W, H, *m_difference);
    QPainter(&picture).drawImage(0, kPaneTitle, pane);
    DrawTitle(picture, 0, W,
              QString("%1: %2 - %3")
                  .arg(QString::fromUtf8(QuantitySymbol(Jg)))
                  .arg(QString::fromUtf8(MethodName(c.Method(a))))
                  .arg(QString::fromUtf8(MethodName(c.Method(b)))));
    return picture;
}

bool ComparePictureWriter::Save(const QImage& image, const std::string& name) {
    const QString dir = QString::fromStdString(m_options.dir);
    if (!QDir().mkpath(dir)) {
        m_error = "--png " + QuoteArgument(m_options.dir) + ": cannot create the directory";
        return false;
    }
    const std::string path = QDir(dir).filePath(QString::fromStdString(name)).toStdString();
    // Encoded in memory, then written under a temporary name.
    QByteArray png;
    QBuffer buffer(&png);
    AtomicFile file;
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG") || !file.Open(path) ||
        !file.Write(png.constData(), static_cast<size_t>(png.size())) || !file.Commit()) {
        m_error = "--png: cannot write " + QuoteArgument(path) +
                  (file.Error().empty() ? "" : ": " + file.Error());
        return false;
    }
    m_written.push_back(path);
    return true;
}

bool ComparePictureWriter::Write(const Comparison& c, std::uint64_t instant) {
    const int n = c.Count();
    while (static_cast<int>(m_data.size()) < n) m_data.push_back(std::make_unique<DisplayData>());
    std::vector<DisplayData*> data;
    for (int k = 0; k < n; ++k) {
        CalcDisplayData(c.State(k), *m_data[k]);
        data.push_back(m_data[k].get());
    }
    // The differences from each scheme's own fields, then one scale for the panes.
    std::vector<int> quantities;
    for (const PictureView& view : m_options.views)
        if (std::find(quantities.begin(), quantities.end(), view.Jg) == quantities.end())
            quantities.push_back(view.Jg);
    for (int a = 0; a < n; ++a)
        for (int b = a + 1; b < n; ++b)
            for (int Jg : quantities)
                if (!Save(Difference(c, a, b, Jg),
                          DifferencePictureName(Jg, c.Method(a), c.Method(b), instant)))
                    return false;
    ShareRanges(data.data(), n);
    for (const PictureView& view : m_options.views)
        if (!Save(SideBySide(c, view), ComparePictureName(view, instant))) return false;
    return true;
}

}  // namespace aerostep::batch
