#pragma once

// Display data of the default grid (240 x 80, Lx = 3, Ly = 1, Mx = 48) with a
// test's own field values, and small picture helpers.
#include <QImage>
#include <cmath>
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
            for (int y = 0; y <= data->grid.YMax; ++y) data->fields[Jg][data->Idx(x, y)] = f(x, y);
        CalcRangesAndLevels(*data);
    }

    std::unique_ptr<FlowState> state = std::make_unique<FlowState>();
    std::unique_ptr<DisplayData> data = std::make_unique<DisplayData>();
    ColorScale scale;
};

// A smooth flow that varies in every cell (the initial state is uniform), so
// that every quantity has a true range and every picture detail.
inline void VaryFlow(FlowState& s) {
    const double G = s.params.G;
    for (int x = 0; x <= s.XMax; ++x) {
        for (int y = 0; y <= s.YMax; ++y) {
            const double rho = 1.4 + 0.5 * std::sin(0.07 * x) * std::cos(0.11 * y);
            const double u = 3.0 - 0.8 * std::cos(0.05 * x + 0.03 * y);
            const double v = 0.6 * std::sin(0.13 * x) * std::sin(0.09 * y + 0.4);
            const double p = 1.0 + 0.4 * std::sin(0.02 * x * y + 0.3);
            s.field.Set(x, y, {rho, rho * u, rho * v, p / (G - 1.0) + 0.5 * rho * (u * u + v * v)});
        }
    }
}

inline QImage WhitePicture(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

inline constexpr QRgb kWhite = 0xffffffffu;
inline constexpr QRgb kBlackPixel = 0xff000000u;

}  // namespace aerostep::testing
