#pragma once

// Display data of the default grid (240 x 80, Lx = 3, Ly = 1, Mx = 48) with a
// test's own field values, and small picture helpers.
#include <QImage>
#include <functional>
#include <memory>

#include "display/color_scale.h"
#include "display/quantities.h"
#include "solver/flow_state.h"

namespace aerostep::testing {

struct DisplayFixture {
    DisplayFixture() {
        state->Reinitialise();
        CalcDisplayFields(*state, *data);
        CalcRangesAndLevels(*data);
        BuildColorScale(scale);
    }
    // Sets quantity Jg to f(x, y) over the valid part and recomputes the ranges.
    void Fill(int Jg, const std::function<double(int, int)>& f) {
        for (int x = 0; x <= data->grid.XMax; ++x)
            for (int y = 0; y <= data->grid.YMax; ++y) data->fields[Jg][Idx(x, y)] = f(x, y);
        CalcRangesAndLevels(*data);
    }

    std::unique_ptr<FlowState> state = std::make_unique<FlowState>();
    std::unique_ptr<DisplayData> data = std::make_unique<DisplayData>();
    ColorScale scale;
};

inline QImage WhitePicture(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

inline constexpr QRgb kWhite = 0xffffffffu;
inline constexpr QRgb kBlackPixel = 0xff000000u;

}  // namespace aerostep::testing
