#pragma once

#include <QDialog>
#include <QString>
#include <functional>

#include "solver/flow_params.h"
#include "solver/solver_control.h"

class QFrame;
class QPushButton;
class QTabWidget;

namespace aerostep {

class Tool0;
class Tool1;

// The modeless parameters dialog. It edits `params` in place while the solver
// runs: the method and the check box at the click, the fields of its two pages
// (Tool0 "Метод и параметры потока", Tool1 "Параметры сетки") as each page
// reads them. The main frame creates it at the first Parameters command and
// afterwards only shows it again (Present). OK stores the fields of the page
// shown and hides it; the close box hides it and stores nothing.
//
// On creation it sets its own title and, through `setMainCaption`, the main
// window's caption to MethodName(method). Messages about unreadable fields are
// captioned with `messageCaption`, the application title (when empty, with
// QGuiApplication::applicationDisplayName()).
class SheetDialog : public QDialog {
    Q_OBJECT
  public:
    SheetDialog(FlowParams& params, SolverControl& control, QWidget* owner,
                std::function<void(const QString&)> setMainCaption,
                const QString& messageCaption = QString());
    ~SheetDialog() override;

    // Shows the dialog in its normal state, makes it active and brings it to
    // the top. A hidden dialog's page is activated again, so that its fields
    // show the values in force; a visible one's fields keep their text.
    void Present();
    // The parameters were replaced elsewhere (a run restored): the title and
    // the current page show them; the other page does when it is shown.
    void ParametersReplaced();

    QTabWidget* Sheet() const { return m_sheet; }
    Tool0* Page0() const { return m_tool0; }
    Tool1* Page1() const { return m_tool1; }

    // OK: the page shown reads its fields as when it is left; then the title
    // is reset to MethodName and the dialog hidden. A field that cannot be
    // read gives its message and the dialog stays.
    void accept() override;
    // Close box and Escape: the title reset and the dialog hidden; typed text
    // that no page has stored is dropped.
    void reject() override;

  private:
    // Asked by the tab bar before the user selects the other page: the current
    // page reads its fields; false refuses the change.
    bool LeaveCurrentPage();
    void PageShown(int index);
    void ResetTitle();

    FlowParams& m_params;
    QFrame* m_frame = nullptr;  // 1002: where the sheet is placed
    QTabWidget* m_sheet = nullptr;
    Tool0* m_tool0 = nullptr;
    Tool1* m_tool1 = nullptr;
    QPushButton* m_ok = nullptr;
};

}  // namespace aerostep
