/*
 * Edits the solution method, four gas parameters and the redraw flag in objects shared with the
 * solver. The method and the flag are written at the click, while the fields go through m_values:
 * loaded from the parameters, overwritten by readable text, then stored back together. Activate
 * shows the shared state and has to run before the page is first seen, since the constructor fills
 * only the fields.
 */
#include "dialogs/tool0.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QRadioButton>

#include "resources/resource_ids.h"

namespace aerostep {

using namespace res::tool0;

Tool0::Tool0(FlowParams& params, SolverControl& control, QWidget* parent)
    : ParamPage(QSize(171, 201), parent),
      m_params(params),
      m_control(control),
      m_methods(new QButtonGroup(this)),
      m_refresh(new QCheckBox(QStringLiteral("Перерисовка при паузе"), this)) {
    setObjectName(QString::number(res::IDD_TOOL0));
    const DialogUnits& u = Units();

    AddGroup(QStringLiteral("Метод решения"), QRect(7, 7, 157, 65));
    const struct {
        int id;
        int y;
        const char* text;
        int method;
    } radios[] = {{IDC_GODUNOV, 21, "Годунов", Godunov},
                  {IDC_LAX_WENDROFF, 36, "Лакс-Вендров", LaxWendroff},
                  {IDC_HARTEN, 51, "Хартен", Harten}};
    for (const auto& r : radios) {
        auto* button = new QRadioButton(QString::fromUtf8(r.text), this);
        button->setObjectName(QString::number(r.id));
        button->setGeometry(u.Rect(17, r.y, 80, 10));
        // The method number serves as the button's id, so idClicked delivers it directly and
        // Activate can look the button up by it.
        m_methods->addButton(button, r.method);
    }
    connect(m_methods, &QButtonGroup::idClicked, this, [this](int id) { MethodClicked(id); });

    // Label texts are the program's own, spaces included.
    const struct {
        int y;
        int editId, spinId;
        double* value;
        double step;
        const char* label;
    } fields[] = {
        {87, IDC_UO, IDC_UO_SPIN, &m_values.Uo, 1.0, "Uo  начальноая скорость газа"},
        {106, IDC_RO, IDC_RO_SPIN, &m_values.Ro, 1.0, "Ro  начальная плотность"},
        {126, IDC_PO, IDC_PO_SPIN, &m_values.Po, 1.0, "Po  начальное давление"},
        {146, IDC_G, IDC_G_SPIN, &m_values.G, 0.1, "G показатель адиабаты      идеального газа"},
    };
    for (const auto& f : fields) {
        AddField(7, f.y, f.editId, f.spinId, f.value, nullptr, f.step);
        AddLabel(QString::fromUtf8(f.label), QRect(64, f.y + 3, 118, 10));
    }

    m_refresh->setObjectName(QString::number(IDC_REDRAW_ON_PAUSE));
    m_refresh->setGeometry(u.Rect(19, 171, 140, 10));
    // Unlike toggled, clicked is not sent by setChecked, so SetRefreshBox can show the flag
    // without writing it back.
    connect(m_refresh, &QCheckBox::clicked, this,
            [this](bool checked) { m_control.RefreshRequest = checked ? 1 : 0; });

    RewriteFields();
}

void Tool0::Activate() {
    SetRefreshBox();
    const int method = m_params.method;
    if (QAbstractButton* button = m_methods->button(method)) {
        button->setChecked(true);
    } else {
        // No button for an unknown method: all of them unchecked.
        m_methods->setExclusive(false);
        // An exclusive group keeps its checked button checked, so exclusivity is lifted around
        // this loop.
        for (QAbstractButton* b : m_methods->buttons()) b->setChecked(false);
        m_methods->setExclusive(true);
    }
    SetRefreshBox();  // the solver may have cleared the flag meanwhile
    RewriteFields();
}

bool Tool0::Leave() {
    LoadValues();
    // Reading stops at the first bad field, yet the whole set is stored: with Ro unreadable, the
    // new Uo is kept, and Ro, Po and G get back the values just loaded.
    const bool ok = ReadFields();
    StoreValues();
    return ok;
}

void Tool0::LoadValues() {
    m_values = {m_params.Uo, m_params.Ro, m_params.Po, m_params.G};
}

void Tool0::StoreValues() {
    // The method is left out, as a click stores it directly.
    m_params.Uo = m_values.Uo;
    m_params.Ro = m_values.Ro;
    m_params.Po = m_values.Po;
    m_params.G = m_values.G;
}

void Tool0::Spin(std::size_t index, int direction) {
    // Typed text is read before the step, since RewriteFields then replaces it with the stored
    // parameters. Direction 0, the end of a press, changes no value by itself; +1 on G at 1.4
    // gives 1.5.
    LoadValues();
    ReadFields();  // an unreadable field keeps its stored value
    if (direction != 0) StepField(index, direction);
    StoreValues();
    RewriteFields();
}

void Tool0::MethodClicked(int method) {
    // The solver takes the new scheme from its next sweep; the caption shows
    // its name at the next update, the title when the dialog is shown again.
    m_params.method = method;
}

void Tool0::SetRefreshBox() {
    m_refresh->setChecked(m_control.RefreshRequest != 0);
}

}  // namespace aerostep
