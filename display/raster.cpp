#include "display/raster.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace aerostep::raster {

Canvas::Canvas(QImage& picture, int W, int H) {
    if (picture.isNull()) return;
    const QImage::Format f = picture.format();
    if (f != QImage::Format_RGB32 && f != QImage::Format_ARGB32 &&
        f != QImage::Format_ARGB32_Premultiplied)
        picture = picture.convertToFormat(QImage::Format_RGB32);
    m_bits = picture.bits();
    m_bpl = picture.bytesPerLine();
    m_w = std::min(W, picture.width());
    m_h = m_hWhole = std::min(H, picture.height());
}

void Canvas::FillRect(int x0, int y0, int x1, int y1, QRgb c) {
    x0 = std::max(x0, 0), y0 = std::max(y0, m_y0);
    x1 = std::min(x1, m_w), y1 = std::min(y1, m_h);
    if (x0 >= x1 || y0 >= y1) return;
    for (int y = y0; y < y1; ++y) std::fill(Row(y) + x0, Row(y) + x1, c);
}

void Canvas::Line(QPoint a, QPoint b, QRgb c, int width) {
    if (Empty()) return;
    const std::int64_t dx = std::int64_t(b.x()) - a.x(), dy = std::int64_t(b.y()) - a.y();
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    // Along the major axis, step k = 0..n; the minor coordinate is the major
    // one's share of the slope, rounded half up (Bresenham's choice).
    const std::int64_t n = xMajor ? std::llabs(dx) : std::llabs(dy);
    const std::int64_t m = xMajor ? dy : dx;
    const int s = (xMajor ? dx : dy) < 0 ? -1 : 1;
    const int major0 = xMajor ? a.x() : a.y(), minor0 = xMajor ? a.y() : a.x();
    const int majorLo = xMajor ? 0 : m_y0, minorLo = xMajor ? m_y0 : 0;
    const int majorSize = xMajor ? m_w : m_h, minorSize = xMajor ? m_h : m_w;
    // Clip k to the steps whose major coordinate lies inside, and (with a
    // margin for the rounding) whose minor coordinate may lie inside.
    double kLo = 0, kHi = static_cast<double>(n);
    const bool inside = Inside(a) && Inside(b);  // then every step is: no clipping
    auto clip = [&](double start, double slope, double lo, double hi) {
        if (slope == 0) {
            if (start < lo || start > hi) kHi = -1;
            return;
        }
        double k1 = (lo - start) / slope, k2 = (hi - start) / slope;
        if (k1 > k2) std::swap(k1, k2);
        kLo = std::max(kLo, std::floor(k1)), kHi = std::min(kHi, std::ceil(k2));
    };
    if (!inside) {
        clip(major0, s, majorLo, majorSize - 1);
        if (n > 0) clip(minor0, static_cast<double>(m) / n, minorLo - 2, minorSize + 1);
        if (kLo > kHi) return;
    }
    const std::int64_t kFirst = static_cast<std::int64_t>(kLo);
    const std::int64_t kEnd = static_cast<std::int64_t>(kHi);
    // minor = minor0 + round(k * m / n), halves away from zero on the line's
    // own side so the pixels do not depend on the clipping: the quotient q
    // and remainder r of (2 k |m| + n) / 2n, carried from step to step.
    const std::int64_t twoM = 2 * std::llabs(m), twoN = 2 * n;
    const int sign = m < 0 ? -1 : 1;
    std::int64_t q = 0, r = 0;
    if (n > 0) {
        const std::int64_t num = kFirst * twoM + n;
        q = num / twoN, r = num % twoN;
    }
    for (std::int64_t k = kFirst; k <= kEnd; ++k) {
        const int major = static_cast<int>(major0 + s * k);
        const int minor = static_cast<int>(minor0 + q * sign);
        r += twoM;  // |m| <= n: at most one carry a step
        if (r >= twoN && n > 0) r -= twoN, ++q;
        if (xMajor) {
            Set(major, minor, c);
            if (width > 1) Set(major, minor + 1, c);
        } else {
            Set(minor, major, c);
            if (width > 1) Set(minor + 1, major, c);
        }
    }
}

void Canvas::FillQuad(const QPoint* v, QRgb c) {
    int yMin = v[0].y(), yMax = v[0].y();
    for (int e = 1; e < 4; ++e) yMin = std::min(yMin, v[e].y()), yMax = std::max(yMax, v[e].y());
    yMin = std::max(yMin, m_y0), yMax = std::min(yMax, m_h);
    for (int y = yMin; y < yMax; ++y) {
        const double yc = y + 0.5;
        double xs[4];
        int n = 0;
        for (int e = 0; e < 4; ++e) {
            const QPoint p = v[e], q = v[(e + 1) & 3];
            if ((p.y() < yc) == (q.y() < yc)) continue;  // the centre line does not cross
            xs[n++] = p.x() + (yc - p.y()) * (q.x() - p.x()) / (q.y() - p.y());
        }
        for (int e = 1; e < n; ++e)  // insertion sort of at most four crossings
            for (int k = e; k > 0 && xs[k] < xs[k - 1]; --k) std::swap(xs[k], xs[k - 1]);
        // Pixel x is inside a span [xa, xb) when its centre x + 0.5 is.
        for (int e = 0; e + 1 < n; e += 2) {
            const double xa = std::ceil(xs[e] - 0.5), xb = std::ceil(xs[e + 1] - 0.5);
            const int x0 = xa < 0 ? 0 : (xa > m_w ? m_w : static_cast<int>(xa));
            const int x1 = xb < 0 ? 0 : (xb > m_w ? m_w : static_cast<int>(xb));
            if (x0 < x1) std::fill(Row(y) + x0, Row(y) + x1, c);
        }
    }
}

void Canvas::OutlineQuad(const QPoint* v, QRgb c) {
    for (int e = 0; e < 4; ++e) Line(v[e], v[(e + 1) & 3], c);
}

QFont ScaledFont(double pixelRatio) {
    QFont font = QGuiApplication::font();
    if (pixelRatio != 1.0) {
        const int pixels = QFontInfo(font).pixelSize();
        font.setPixelSize(std::max(1, Scaled(pixels, pixelRatio)));
    }
    return font;
}

void DrawLabel(QImage& picture, int W, int H, int x, int y, const char* text, double pixelRatio) {
    if (picture.isNull() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    QPainter painter(&picture);
    painter.setClipRect(QRect(0, 0, W, H));
    if (pixelRatio != 1.0) painter.setFont(ScaledFont(pixelRatio));
    const QString s = QString::fromLatin1(text);
    const QFontMetrics fm = painter.fontMetrics();
    painter.fillRect(QRect(x, y, fm.horizontalAdvance(s), fm.height()), Qt::white);
    painter.setPen(Qt::black);
    painter.drawText(x, y + fm.ascent(), s);
}

}  // namespace aerostep::raster
