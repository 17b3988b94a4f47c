#pragma once

#include <QDialog>

#include "dialogs/analysis_input.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace aerostep {

// What the dialog asks for: a profile along x (the line's y), along y (the
// line's x), or a probe (its point x, y); each also the quantity to plot.
enum class AnalysisAsk { ProfileAlongX, ProfileAlongY, Probe };

// The answer: the quantity and the coordinates typed (a profile along x sets
// y, along y sets x), and the line or the probe's cell they give.
struct AnalysisChoice {
    int Jg = 0;
    double x = 0.0, y = 0.0;
    NodeLine line;
    CellPlace cell;
};

// The modal dialog of "Профиль по x…", "Профиль по y…" and "Зонд…". OK
// checks the input against `grid` (analysis_input.h): on bad input the
// message is shown in the dialog, the field at fault takes the focus with its
// text selected, and the dialog stays open.
class AnalysisDialog : public QDialog {
    Q_OBJECT
  public:
    // `initial` gives the quantity and the coordinates shown first.
    AnalysisDialog(AnalysisAsk ask, const ChannelGrid& grid, const AnalysisChoice& initial,
                   QWidget* parent = nullptr);

    // After an accepted dialog: what was chosen.
    const AnalysisChoice& Choice() const { return m_choice; }

    QComboBox* QuantityBox() const { return m_quantity; }
    // The coordinate fields; null for the one a profile does not ask for.
    QLineEdit* XEdit() const { return m_x; }
    QLineEdit* YEdit() const { return m_y; }
    // The message about bad input; empty while there is none.
    QString Error() const;

    void accept() override;

  private:
    void Fail(const std::string& error, QLineEdit* field);

    const AnalysisAsk m_ask;
    const ChannelGrid m_grid;
    AnalysisChoice m_choice;
    QComboBox* m_quantity = nullptr;
    QLineEdit* m_x = nullptr;
    QLineEdit* m_y = nullptr;
    QLabel* m_error = nullptr;
};

}  // namespace aerostep
