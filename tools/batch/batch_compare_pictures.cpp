/*
 * Draws the pictures of a comparison and writes them as PNG files. Write copies the states into
 * one snapshot, and from it come first a side-by-side picture per view, then a difference map per
 * pair and quantity. All files pass through Save, which commits each one whole or sets the error
 * and ends the Write. The snapshot and the work buffers are members reused from call to call, so
 * one writer must not run two Writes at once.
 */
#include "tools/batch/batch_compare_pictures.h"

#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <algorithm>
#include <cstdio>

#include "display/color_maps.h"
#include "display/isoline_map.h"
#include "display/quantities.h"
#include "platform/atomic_file.h"
#include "resources/strings.h"
#include "tools/batch/batch_compare.h"
#include "tools/batch/batch_options.h"
#include "tools/batch/batch_probes.h"

namespace aerostep::batch {

namespace {

// Any kind other than the two tested is named "stereo".
const char* KindName(ViewKind kind) {
    return kind == Isolines ? "isolines" : kind == Surface ? "surface" : "stereo";
}

const char* FileSymbol(int Jg) {
    return Jg == QU ? "U" : QuantitySymbol(Jg);
}

// Instant 0 stands for the end of the runs and adds no number; 42 gives "-N000042.png". The zeros
// keep names in time order up to 999999. The buffer holds even a 20-digit count.
std::string InstantSuffix(std::uint64_t instant) {
    if (instant == 0) return ".png";
    char text[32];
    std::snprintf(text, sizeof text, "-N%06llu.png", static_cast<unsigned long long>(instant));
    return text;
}

}  // namespace

std::string ComparePictureName(const PictureView& view, std::uint64_t instant) {
    // A profile view is named by its line and its kind is ignored, just as SideBySide draws it.
    const std::string kind =
        view.profile ? "profile-" + LineTag(view.line) : std::string(KindName(view.kind));
    return std::string("compare-") + FileSymbol(view.Jg) + "-" + kind + InstantSuffix(instant);
}

std::string DifferencePictureName(int Jg, int methodA, int methodB, std::uint64_t instant) {
    return std::string("diff-") + FileSymbol(Jg) + "-" + SchemeCliName(methodA) + "-" +
           SchemeCliName(methodB) + InstantSuffix(instant);
}

// The colour scale is built once and serves every picture of this writer.
ComparePictureWriter::ComparePictureWriter(const PictureOptions& options) : m_options(options) {
    BuildColorScale(m_scale, options.colorMap);
}

QImage ComparePictureWriter::SideBySide(const PictureView& view) {
    if (view.profile) {
        // One plot, a line per scheme.
        QImage picture;
        DrawProfilesPane(picture, m_snapshot, view.line.axis, view.line.at, view.Jg,
                         res::QuantityTitle(view.Jg), m_options.width, m_options.height);
        return picture;
    }
    // The title strip is added to the asked height, so the plot itself is not squeezed. With width
    // 600 and three schemes the picture is 1800 wide and the panes start at 0, 600 and 1200.
    const int W = m_options.width, H = m_options.height + kComparePaneTitle, n = m_snapshot.count;
    QImage picture(W * n, H, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter p(&picture);
    for (int k = 0; k < n; ++k) {
        // A stereogram pair would not fit a pane: its surface instead.
        QImage pane;
        DrawSchemePane(pane, m_snapshot, k, view.kind == Isolines ? Isolines : Surface, view.Jg, W,
                       H, m_scale, *m_nodes);
        p.drawImage(k * W, 0, pane);
    }
    // Thin grey lines between the panes.
    p.setPen(QColor(160, 160, 160));
    // Starts at 1, as n panes have n - 1 borders. Drawn after the panes, which would otherwise
    // cover the lines.
    for (int k = 1; k < n; ++k) p.drawLine(k * W, 0, k * W, H);
    return picture;
}

// Has the same size as one pane of SideBySide, so the two can be laid next to each other.
QImage ComparePictureWriter::Difference(int a, int b, int Jg) {
    QImage picture;
    DrawDifferencePane(picture, m_snapshot, a, b, Jg, m_options.width,
                       m_options.height + kComparePaneTitle, *m_difference);
    return picture;
}

bool ComparePictureWriter::Save(const QImage& image, const std::string& name) {
    const QString dir = QString::fromStdString(m_options.dir);
    // mkpath also succeeds when the directory is already there, so each Save can simply call it.
    if (!QDir().mkpath(dir)) {
        m_error = "--png " + QuoteArgument(m_options.dir) + ": cannot create the directory";
        return false;
    }
    const std::string path = QDir(dir).filePath(QString::fromStdString(name)).toStdString();
    // Encoded in memory, then written under a temporary name.
    QByteArray png;
    QBuffer buffer(&png);
    AtomicFile file;
    // The order matters: encoding comes before Open, so an image that cannot be encoded touches no
    // file. In that case the file has no error text and the message ends at the path.
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG") || !file.Open(path) ||
        !file.Write(png.constData(), static_cast<size_t>(png.size())) || !file.Commit()) {
        m_error = "--png: cannot write " + QuoteArgument(path) +
                  (file.Error().empty() ? "" : ": " + file.Error());
        return false;
    }
    // Reached only after Commit, so Written() lists finished files, in the order they were
    // written.
    m_written.push_back(path);
    return true;
}

bool ComparePictureWriter::Write(const Comparison& c, std::uint64_t instant) {
    // The panes on one colour scale; the differences from the fields.
    TakeSnapshot(c, m_snapshot);
    const int n = m_snapshot.count;
    for (const PictureView& view : m_options.views)
        if (!Save(SideBySide(view), ComparePictureName(view, instant))) return false;
    // Two views of one quantity, say isolines and surface, would give the same difference file
    // twice, so each quantity is kept once. Three schemes and two quantities make 3 x 2 = 6 maps.
    std::vector<int> quantities;
    for (const PictureView& view : m_options.views)
        if (std::find(quantities.begin(), quantities.end(), view.Jg) == quantities.end())
            quantities.push_back(view.Jg);
    for (int a = 0; a < n; ++a)
        for (int b = a + 1; b < n; ++b)
            for (int Jg : quantities)
                if (!Save(Difference(a, b, Jg),
                          DifferencePictureName(Jg, c.Method(a), c.Method(b), instant)))
                    return false;
    return true;
}

}  // namespace aerostep::batch
