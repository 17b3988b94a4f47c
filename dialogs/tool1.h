#pragma once

#include "dialogs/grid_limits.h"
#include "dialogs/param_page.h"
#include "solver/flow_params.h"

namespace aerostep {

// Page "Параметры сетки": CFL, Lt, Nout and the channel, grid and step. At
// every change of a field, every use of an arrow and when the page is left, it
// reads its fields, applies the grid limits and only then stores them, so the
// solver (which may re-initialise at any moment) never sees a value outside
// the limits; then it rewrites the fields in display form.
class Tool1 : public ParamPage {
    Q_OBJECT
  public:
    explicit Tool1(FlowParams& params, QWidget* parent = nullptr);

    // The page becomes the visible page: fields rewritten.
    void Activate();
    // The user leaves the page: reads, limits and stores the fields; false
    // (after the message) when one cannot be read.
    bool Leave();

  private:
    void LoadValues() override;
    void StoreValues() override;
    void Spin(std::size_t index, int direction) override;
    void EditChanged() override;

    FlowParams& m_params;
    GridValues m_values{};
};

}  // namespace aerostep
