#pragma once

#include "dialogs/param_page.h"
#include "solver/flow_params.h"
#include "solver/solver_control.h"

class QButtonGroup;
class QCheckBox;

namespace aerostep {

// Page "Метод и параметры потока": the method, the inflow state Uo, Ro, Po,
// the adiabatic index G and the switch "Перерисовка при паузе". The method
// and the switch are stored at the click; the fields when an arrow is used or
// the page is left, never while typing.
class Tool0 : public ParamPage {
    Q_OBJECT
  public:
    Tool0(FlowParams& params, SolverControl& control, QWidget* parent = nullptr);

    // The page becomes the visible page: check box and radio buttons from the
    // shared values, fields rewritten.
    void Activate();
    // The user leaves the page: reads and stores the fields; false (after the
    // message) when one cannot be read.
    bool Leave();

  private:
    void LoadValues() override;
    void StoreValues() override;
    void Spin(std::size_t index, int direction) override;
    void MethodClicked(int method);
    void SetRefreshBox();

    FlowParams& m_params;
    SolverControl& m_control;
    struct {
        double Uo, Ro, Po, G;
    } m_values{};
    QButtonGroup* m_methods;
    QCheckBox* m_refresh;
};

}  // namespace aerostep
