#include "dialogs/tool1.h"

#include <algorithm>
#include <iterator>

#include "resources/resource_ids.h"

namespace aerostep {

using namespace res::tool1;

namespace {

// The fields in reading order. A label stands right of its field (the arrows
// in between) or below it; label texts are the program's own, spaces included.
const struct {
    int x, y;
    int editId, spinId;
    double GridValues::*d;
    int GridValues::*i;
    double step;
    const char* label;
    QRect labelRect;  // dialog units
} kFields[] = {
    {15, 7, IDC_CFL, IDC_CFL_SPIN, &GridValues::CFL, nullptr, 0.1,
     "CFL   число Куранта, Фридрихса и Леви", QRect(72, 8, 110, 20)},
    {17, 41, IDC_LT, IDC_LT_SPIN, &GridValues::Lt, nullptr, 0.1, "Lt   время процесса",
     QRect(17, 57, 70, 18)},
    {91, 41, IDC_NOUT, IDC_NOUT_SPIN, nullptr, &GridValues::Nout, 1,
     "Nout  количество точек вывода по времени  ", QRect(91, 57, 86, 18)},
    {15, 94, IDC_LX, IDC_LX_SPIN, &GridValues::Lx, nullptr, 0.1, "Lx   длина области расчета",
     QRect(15, 110, 72, 18)},
    {15, 137, IDC_LY, IDC_LY_SPIN, &GridValues::Ly, nullptr, 0.1, "Ly   высота области расчета",
     QRect(15, 153, 72, 18)},
    {90, 94, IDC_NX, IDC_NX_SPIN, nullptr, &GridValues::Nx, 1, "Nx  количество шагов на Lx",
     QRect(90, 110, 86, 18)},
    {89, 137, IDC_NY, IDC_NY_SPIN, nullptr, &GridValues::Ny, 1, "Ny  количество шагов на Ly",
     QRect(89, 153, 86, 18)},
    {15, 174, IDC_MX, IDC_MX_SPIN, nullptr, &GridValues::Mx, 1, "Mx  длина ступеньки в шагах",
     QRect(72, 175, 105, 10)},
    {15, 193, IDC_MY, IDC_MY_SPIN, nullptr, &GridValues::My, 1, "My  высота ступеньки в шагах",
     QRect(72, 194, 105, 10)},
};

}  // namespace

Tool1::Tool1(FlowParams& params, QWidget* parent)
    : ParamPage(QSize(186, 223), parent), m_params(params) {
    setObjectName(QString::number(res::IDD_TOOL1));
    AddGroup(QStringLiteral("Время"), QRect(7, 30, 172, 49));
    AddGroup(QStringLiteral("Область расчета"), QRect(7, 84, 172, 132));
    for (const auto& f : kFields) {
        AddField(f.x, f.y, f.editId, f.spinId, f.d ? &(m_values.*f.d) : nullptr,
                 f.i ? &(m_values.*f.i) : nullptr, f.step);
        AddLabel(QString::fromUtf8(f.label), f.labelRect);
    }
    m_bounds = GridBoundsFor(params.Nx, params.Ny);
    RewriteFields();
    m_requested = m_values;
}

void Tool1::Activate() {
    const GridBounds shown = GridBoundsFor(m_params.Nx, m_params.Ny);
    m_bounds = {std::max(m_bounds.maxNx, shown.maxNx), std::max(m_bounds.maxNy, shown.maxNy)};
    RewriteFields();
}

bool Tool1::Leave() {
    const bool ok = ReadRequests(nullptr, kNone);
    StoreLimited();
    return ok;
}

void Tool1::LoadValues() {
    const FlowParams& p = m_params;
    m_values = {p.CFL, p.Lt, p.Nout, p.Lx, p.Ly, p.Nx, p.Ny, p.Mx, p.My};
}

void Tool1::StoreValues() {
    FlowParams& p = m_params;
    const GridValues& v = m_values;
    p.CFL = v.CFL;
    p.Lt = v.Lt;
    p.Nout = v.Nout;
    p.Lx = v.Lx;
    p.Ly = v.Ly;
    p.Nx = v.Nx;
    p.Ny = v.Ny;
    p.Mx = v.Mx;
    p.My = v.My;
}

bool Tool1::ReadRequests(const QLineEdit* typing, std::size_t stepped) {
    LoadValues();
    const GridValues stored = m_values;
    GridValues limited = m_requested;
    ApplyGridLimits(limited, m_bounds);
    if (!(limited == stored)) m_requested = stored;  // the parameters changed elsewhere
    m_values = m_requested;
    const bool ok = ReadFields(typing);
    // A field showing the page's own text shows its limited value. Where the
    // limits changed the user's value (Mx cut to a smaller Nx), the user's
    // value stays, so that it comes back when the limit allows it again. A
    // stepped field steps from what it shows.
    for (std::size_t k = 0; k < std::size(kFields); ++k) {
        if (k == stepped || HoldsUserText(k)) continue;
        if (const auto d = kFields[k].d; d && m_requested.*d != stored.*d)
            m_values.*d = m_requested.*d;
        if (const auto i = kFields[k].i; i && m_requested.*i != stored.*i)
            m_values.*i = m_requested.*i;
    }
    return ok;
}

void Tool1::StoreLimited() {
    m_requested = m_values;
    ApplyGridLimits(m_values, m_bounds);
    StoreValues();
}

void Tool1::Spin(std::size_t index, int direction) {
    ReadRequests(nullptr, index);  // an unreadable field keeps its value
    if (direction != 0) StepField(index, direction);
    StoreLimited();
    RewriteFields();
}

void Tool1::EditChanged() {
    QLineEdit* typing = Typing();
    const bool ok = ReadRequests(typing, kNone);
    StoreLimited();
    // The field being typed into keeps the user's text; an unreadable text
    // gives way to the stored value.
    RewriteFields(ok ? typing : nullptr);
    if (!ok) SelectFailedField();
}

void Tool1::TypingFinished() {
    RewriteFields();
}

}  // namespace aerostep
