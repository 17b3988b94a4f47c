#pragma once

// The schlieren picture: the numerical schlieren of the density
// (schlieren_field.h) in grey, white where the density is uniform, laid out
// as the isoline map, with its contrast k written at the bottom right.
#include <QImage>
#include <atomic>
#include <memory>
#include <mutex>

#include "display/display.h"
#include "solver/schlieren_field.h"

namespace aerostep {

// The schlieren of the density in `d`, on its grid.
double CalcSchlieren(const DisplayData& d, double k, SchlierenArray& out);

// Draws the schlieren field `S` of the grid of `d` into the W x H area at the
// top-left corner of `picture`, first filled with the window background: node
// (i, j) at (s i, s j), y up from row H, as DrawIsolineMap places it. Each
// quad between four nodes is filled with the grey round(255 S) of the mean
// of its fluid corners; one without a fluid corner (inside the step, beyond
// the walls) keeps the background. The walls and the step's faces are drawn
// in mid grey; the text "k=<k>" stands at (W - 120, H - 20).
void DrawSchlieren(QImage& picture, int W, int H, const DisplayData& d, const SchlierenArray& S,
                   double k, double pixelRatio = 1.0);

// The schlieren window's picture: its k is read at every drawing (any thread
// may set it).
class SchlierenPicture final : public PlotPicture {
  public:
    explicit SchlierenPicture(const std::atomic<double>& k) : m_k(k) {}
    QSize Draw(QImage& picture, int W, int H, const DisplayData& data) override;
    // Drawn in the picture's device pixels, its label at the ratio's size.
    bool DrawsAtPixelRatio() const override { return true; }

  private:
    const std::atomic<double>& m_k;
    std::mutex m_mutex;  // guards m_field
    std::unique_ptr<SchlierenArray> m_field = std::make_unique<SchlierenArray>();
};

}  // namespace aerostep
