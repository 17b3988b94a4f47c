#pragma once

// Labelled figures: a picture with a title line (quantity, presentation,
// scheme, Jt, Time), axes in channel units with ticks and a colour bar with
// tick values and its ends marked. The bare pictures are left as they are;
// these are drawn beside them, on request.
#include <QImage>
#include <QRect>
#include <QString>
#include <vector>

#include "display/color_scale.h"
#include "display/display.h"
#include "display/isoline_map.h"
#include "display/quantities.h"
#include "display/surface.h"

namespace aerostep {

// What a figure says besides its data: the quantity's title with its symbol
// ("Плотность R") and the presentation ("изолинии").
struct FigureText {
    QString quantity;
    QString presentation;
};

// "Плотность R — изолинии, Метод Годунова, Jt=120, Time=0.1234".
QString FigureTitle(const FigureText& text, const DisplayData& d);

// Round values within [lo, hi], 1, 2 or 5 times a power of ten apart, the
// closest that make at most `most` steps (most + 1 values); none when the
// range is empty or not finite.
std::vector<double> AxisTicks(double lo, double hi, int most);

// Where a labelled figure puts things in a W x H picture.
struct FigureLayout {
    QRect title;   // the title line
    QRect plot;    // a map: the channel, 0 <= x <= Lx, 0 <= y <= Ly; a surface: its picture
    QRect bar;     // the colour bar from the minimum (bottom) to the maximum (top)
    QRect lowCap;  // the box below the bar: band 0, the values equal to the minimum
    double s = 0;  // a map: pixels per cell; 0 when there is no room to draw
};
// pixelRatio: picture pixels per window pixel. A map's distances, lines and
// font grow by it, so that on a high-density screen the figure is drawn in
// its device pixels as the window's one is laid out in window pixels.
FigureLayout LabelledMapLayout(int W, int H, int Jg, const DisplayData& d, double pixelRatio = 1.0);
FigureLayout LabelledSurfaceLayout(int W, int H, int Jg, const DisplayData& d);

// The picture row of value v on the bar of `layout` for the range [min, max].
int BarRow(const FigureLayout& layout, double v, double min, double max);
// The picture column of channel coordinate x, and the row of y, on a map.
int MapColumn(const FigureLayout& layout, double x, const DisplayGrid& g);
int MapRow(const FigureLayout& layout, double y, const DisplayGrid& g);

// The isoline map of Jg as a labelled figure in the W x H area at the top
// left of `picture` (Format_RGB32): the channel's quads with their band
// colours and isolines, the step in grey, the title, the axes and the bar.
void DrawLabelledMap(QImage& picture, int W, int H, int Jg, const DisplayData& d,
                     const ColorScale& scale, const FigureText& text, double pixelRatio = 1.0);

// The title line and the colour bar of a figure whose plot the caller draws.
void DrawFigureFrame(QImage& picture, const FigureLayout& layout, int Jg, const DisplayData& d,
                     const ColorScale& scale, const QString& title, double pixelRatio = 1.0);

// Ticks in channel units along the x and y base axes of a surface drawn
// with projection p at `offset` in `picture`, and the axes' names.
void DrawSurfaceTicks(QImage& picture, QPoint offset, const SurfaceProjection& p,
                      const DisplayData& d);

// The flow cell under pixel (px, py) of a labelled map (as IsolinePointAt
// for the bare one), in a picture of pixelRatio picture pixels per window pixel.
bool LabelledMapPointAt(int W, int H, int Jg, const DisplayData& d, int px, int py, MapPoint& out,
                        double pixelRatio = 1.0);

// The labelled figure of Jg in `kind` as a W x H picture of the data `d`:
// a map, or a surface or stereo pair drawn with `view` (its rotation, tilt,
// zoom and colour; centre and drag are the figure's own) and fitted into
// its pane.
QImage DrawLabelledFigure(const DisplayData& d, const ColorScale& scale, int Jg, ViewKind kind,
                          int W, int H, ViewSettings view, const FigureText& text);

// A window's labelled map, drawn by the display at every update, in the
// device pixels of a picture that carries a pixel ratio.
class LabelledMapPicture final : public PlotPicture {
  public:
    LabelledMapPicture(int Jg, FigureText text, const ColorScale& scale)
        : m_Jg(Jg), m_text(std::move(text)), m_scale(scale) {}
    QSize Draw(QImage& picture, int W, int H, const DisplayData& data) override;
    bool DrawsAtPixelRatio() const override { return true; }

  private:
    const int m_Jg;
    const FigureText m_text;
    const ColorScale m_scale;
};

}  // namespace aerostep
