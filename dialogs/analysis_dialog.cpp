/*
 * Builds a modal form whose coordinate fields depend on the kind of request, and turns what is
 * typed there into an AnalysisChoice. The constructor creates just the fields the request needs,
 * so a profile leaves m_x or m_y null and later code must pick the field by m_ask. On OK, accept()
 * hands the raw text to ReadProbePoint or ReadProfileLine; an error goes to Fail() and the dialog
 * stays open, otherwise m_choice is filled and the base class closes it.
 */
#include "dialogs/analysis_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogs/field_reader.h"
#include "resources/strings.h"

namespace aerostep {

namespace {

const char* Title(AnalysisAsk ask) {
    switch (ask) {
        case AnalysisAsk::ProfileAlongX:
            return "Профиль по x";
        case AnalysisAsk::ProfileAlongY:
            return "Профиль по y";
        case AnalysisAsk::Probe:
            return "Зонд";
    }
    // The switch covers each enumerator, so this return serves just a value outside the
    // enumeration.
    return "";
}

QLineEdit* CoordinateField(double value, QWidget* parent) {
    auto* edit = new QLineEdit(QString::fromStdString(FormatDouble(value)), parent);
    edit->setAlignment(Qt::AlignRight);
    return edit;
}

}  // namespace

AnalysisDialog::AnalysisDialog(AnalysisAsk ask, const ChannelGrid& grid,
                               const AnalysisChoice& initial, QWidget* parent)
    : QDialog(parent), m_ask(ask), m_grid(grid), m_choice(initial) {
    setWindowTitle(QString::fromUtf8(Title(ask)));
    auto* form = new QFormLayout;

    m_quantity = new QComboBox(this);
    // Titles are taken from 0 up to the first empty one, so an item's index equals its Jg;
    // accept() relies on that when it stores currentIndex().
    for (int Jg = 0; !res::QuantityTitle(Jg).isEmpty(); ++Jg)
        m_quantity->addItem(res::QuantityTitle(Jg));
    m_quantity->setCurrentIndex(initial.Jg >= 0 && initial.Jg < m_quantity->count() ? initial.Jg
                                                                                    : 0);
    form->addRow(QStringLiteral("Величина"), m_quantity);

    // Builds the hint after a field's label: "Lx" and 3.0 give "(0 … Lx = 3)".
    const auto range = [](const char* length, double value) {
        return QStringLiteral("  (0 … %1 = %2)")
            .arg(QString::fromLatin1(length), QString::fromStdString(FormatDouble(value)));
    };
    // A profile along x is a row of nodes, fixed by y alone, so it gets no x field; the test for y
    // below mirrors this.
    if (ask != AnalysisAsk::ProfileAlongX) {
        m_x = CoordinateField(initial.x, this);
        form->addRow((ask == AnalysisAsk::Probe ? QStringLiteral("x  координата зонда")
                                                : QStringLiteral("x  координата линии")) +
                         range("Lx", grid.Lx),
                     m_x);
    }
    if (ask != AnalysisAsk::ProfileAlongY) {
        m_y = CoordinateField(initial.y, this);
        form->addRow((ask == AnalysisAsk::Probe ? QStringLiteral("y  координата зонда")
                                                : QStringLiteral("y  координата линии")) +
                         range("Ly", grid.Ly),
                     m_y);
    }

    m_error = new QLabel(this);
    m_error->setWordWrap(true);
    m_error->setStyleSheet(QStringLiteral("color: #c00000"));
    m_error->hide();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    connect(buttons, &QDialogButtonBox::accepted, this, &AnalysisDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &AnalysisDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_error);
    layout->addWidget(buttons);
    setMinimumWidth(420);
}

QString AnalysisDialog::Error() const {
    // isHidden() reads the label's own flag. isVisible() would also be false while the dialog
    // itself is not on screen, and the message would be lost.
    return m_error->isHidden() ? QString() : m_error->text();
}

void AnalysisDialog::Fail(const std::string& error, QLineEdit* field) {
    m_error->setText(QString::fromStdString(error));
    m_error->show();
    if (field) {
        field->setFocus(Qt::OtherFocusReason);
        field->selectAll();
    }
}

void AnalysisDialog::accept() {
    // The quantity is stored before the coordinates are checked, so a refused OK has already
    // changed Jg in m_choice.
    m_choice.Jg = m_quantity->currentIndex();
    const auto text = [](const QLineEdit* e) { return e->text().toStdString(); };
    if (m_ask == AnalysisAsk::Probe) {
        const PointInput in = ReadProbePoint(m_grid, text(m_x), text(m_y));
        if (!in.error.empty()) {
            // The field at fault: an unreadable one, else x for a point off the fluid.
            const bool yFails = ReadDouble(text(m_x)) && !ReadDouble(text(m_y));
            // With x "1" and y "abc" the focus goes to y; with both unreadable it goes to x, the
            // one ReadProbePoint reports first.
            return Fail(in.error, yFails ? m_y : m_x);
        }
        m_choice.x = in.x, m_choice.y = in.y;
        m_choice.cell = in.cell;
    } else {
        const bool alongX = m_ask == AnalysisAsk::ProfileAlongX;
        QLineEdit* field = alongX ? m_y : m_x;
        const LineInput in =
            ReadProfileLine(m_grid, alongX ? LineAxis::Row : LineAxis::Column, text(field));
        // Past this check ReadProfileLine has read the same text as a number, so the ReadDouble
        // below holds a value to dereference.
        if (!in.error.empty()) return Fail(in.error, field);
        (alongX ? m_choice.y : m_choice.x) = *ReadDouble(text(field));
        m_choice.line = in.line;
    }
    // Drops the message of an earlier refused OK, so Error() is empty once the dialog is accepted.
    m_error->clear();
    m_error->hide();
    QDialog::accept();
}

}  // namespace aerostep
