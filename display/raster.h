#pragma once

// Pixel-level drawing into the 32-bit scan lines of a picture: clipped
// single pixels, rectangles, lines and quadrilaterals, plus the two legend
// texts. Nothing here allocates per pixel or per shape.
#include <QFont>
#include <QImage>
#include <QPoint>
#include <algorithm>
#include <cstdint>

namespace aerostep::raster {

// Largest magnitude of a projected coordinate: sums of a few of them stay ints.
inline constexpr int kCoordLimit = 1 << 28;
// Largest magnitude of one term of a projected coordinate.
inline constexpr int kTermLimit = 1 << 25;

// trunc(v) toward zero, clamped to +-limit; a value that is not a number gives 0.
inline int ClampTrunc(double v, int limit = kCoordLimit) {
    if (!(v == v)) return 0;
    if (v >= limit) return limit;
    if (v <= -limit) return -limit;
    return static_cast<int>(v);
}
inline int ClampInt(std::int64_t v, int limit = kCoordLimit) {
    return v > limit ? limit : (v < -limit ? -limit : static_cast<int>(v));
}

// The W x H area at the top-left corner of a picture, clipped to the picture,
// or a band of its rows (Rows): a picture drawn band by band gets exactly the
// pixels of one canvas over all of it, since no shape's pixels depend on the
// clipping.
class Canvas {
  public:
    Canvas() = default;
    // Brings the picture into a 32-bit RGB format (once) and detaches it.
    Canvas(QImage& picture, int W, int H);
    // The rows first <= y < end of this canvas. Bands of one canvas may be
    // drawn on different threads at once; the picture itself is not touched
    // (a QImage's own accessors may not be called from two threads at once).
    Canvas Rows(int first, int end) const {
        Canvas c = *this;
        c.m_y0 = std::max(first, m_y0);
        c.m_h = std::min(end, m_h);
        return c;
    }

    int Width() const { return m_w; }
    int Top() const { return m_y0; }              // the first row drawn
    int Height() const { return m_h; }            // the row after the last one drawn
    int WholeHeight() const { return m_hWhole; }  // Height of the canvas cut into bands
    bool Empty() const { return m_w <= 0 || m_h <= m_y0; }

    void Set(int x, int y, QRgb c) {
        if (static_cast<unsigned>(x) < static_cast<unsigned>(m_w) &&
            static_cast<unsigned>(y - m_y0) < static_cast<unsigned>(m_h - m_y0))
            Row(y)[x] = c;
    }
    // [x0, x1) x [y0, y1); empty or inverted rectangles fill nothing.
    void FillRect(int x0, int y0, int x1, int y1, QRgb c);
    // Both end points included; width 2 adds the neighbour across the line.
    void Line(QPoint a, QPoint b, QRgb c, int width = 1);
    // Even-odd fill of the quadrilateral v[0..3], sampled at pixel centres.
    void FillQuad(const QPoint* v, QRgb c);
    void OutlineQuad(const QPoint* v, QRgb c);

  private:
    QRgb* Row(int y) { return reinterpret_cast<QRgb*>(m_bits + y * m_bpl); }
    bool Inside(QPoint p) const {
        return p.x() >= 0 && p.x() < m_w && p.y() >= m_y0 && p.y() < m_h;
    }

    uchar* m_bits = nullptr;
    qsizetype m_bpl = 0;
    int m_w = 0, m_h = 0;
    int m_y0 = 0;
    int m_hWhole = 0;
};

// A distance of n window pixels in a picture of k picture pixels per window
// pixel: n itself at k = 1, else rounded to the nearest pixel.
inline int Scaled(int n, double k) {
    return k == 1.0 ? n : ClampTrunc(n * k + (n < 0 ? -0.5 : 0.5));
}
inline QPoint Scaled(QPoint p, double k) {
    return {Scaled(p.x(), k), Scaled(p.y(), k)};
}

// Draws `text` with its top-left corner at (x, y) in the default font (its
// size times pixelRatio), black on an opaque white box, clipped to the W x H
// area. Without a QGuiApplication (no fonts) it does nothing.
void DrawLabel(QImage& picture, int W, int H, int x, int y, const char* text,
               double pixelRatio = 1.0);

// The default font, with its size times pixelRatio (a pixel size, when it
// is not 1).
QFont ScaledFont(double pixelRatio);

}  // namespace aerostep::raster
