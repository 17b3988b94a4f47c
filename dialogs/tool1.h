#pragma once

#include <cstddef>

#include "dialogs/grid_limits.h"
#include "dialogs/param_page.h"
#include "solver/flow_params.h"

namespace aerostep {

// Page "Параметры сетки": CFL, Lt, Nout and the channel, grid and step. At
// every change of a field, every use of an arrow and when the page is left, it
// reads its fields, applies the grid limits and only then stores them, so the
// solver (which may re-initialise at any moment) never sees a value outside
// the limits; then it rewrites the fields in display form.
//
// The field being typed into keeps the user's text, also while it is only the
// beginning of a number ("0.", "-", "1e"), and shows the display form when the
// typing is finished. The page keeps the values the user gave its fields apart
// from the limited values stored: a limit that depends on another field
// (Mx <= Nx, My <= Ny) is applied to the user's value, so that a keystroke on
// the way to Nx = 240 ("2", "24") does not cut Mx for good.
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
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    void LoadValues() override;
    void StoreValues() override;
    void Spin(std::size_t index, int direction) override;
    void EditChanged() override;
    void TypingFinished() override;
    // Reads the fields into the working copy as the user's values: fields
    // that show the page's own text keep the user's value where the limits
    // cut it, except field `stepped`. `typing` may hold the beginning of a
    // number. False after the message about an unreadable field.
    bool ReadRequests(const QLineEdit* typing, std::size_t stepped);
    // The working copy becomes the user's values; limited, it is stored.
    void StoreLimited();

    FlowParams& m_params;
    // The grid limits: the dialog's own, widened to a larger grid in force
    // when the page was made or last shown (the user chose it).
    GridBounds m_bounds;
    GridValues m_values{};     // working copy; the limited values once stored
    GridValues m_requested{};  // the values the user gave the fields
};

}  // namespace aerostep
