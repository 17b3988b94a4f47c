#include "dialogs/tool1.h"

#include "resources/resource_ids.h"

namespace aerostep {

using namespace res::tool1;

Tool1::Tool1(FlowParams& params, QWidget* parent)
    : ParamPage(QSize(186, 223), parent), m_params(params) {
    setObjectName(QString::number(res::IDD_TOOL1));
    AddGroup(QStringLiteral("Время"), QRect(7, 30, 172, 49));
    AddGroup(QStringLiteral("Область расчета"), QRect(7, 84, 172, 132));

    // In reading order. A label stands right of its field (the arrows in
    // between) or below it; label texts are the program's own, spaces included.
    GridValues& v = m_values;
    const struct {
        int x, y;
        int editId, spinId;
        double* d;
        int* i;
        double step;
        const char* label;
        QRect labelRect;  // dialog units
    } fields[] = {
        {15, 7, IDC_CFL, IDC_CFL_SPIN, &v.CFL, nullptr, 0.1,
         "CFL   число Куранта, Фридрихса и Леви", QRect(72, 8, 110, 20)},
        {17, 41, IDC_LT, IDC_LT_SPIN, &v.Lt, nullptr, 0.1, "Lt   время процесса",
         QRect(17, 57, 70, 18)},
        {91, 41, IDC_NOUT, IDC_NOUT_SPIN, nullptr, &v.Nout, 1,
         "Nout  количество точек вывода по времени  ", QRect(91, 57, 86, 18)},
        {15, 94, IDC_LX, IDC_LX_SPIN, &v.Lx, nullptr, 0.1, "Lx   длина области расчета",
         QRect(15, 110, 72, 18)},
        {15, 137, IDC_LY, IDC_LY_SPIN, &v.Ly, nullptr, 0.1, "Ly   высота области расчета",
         QRect(15, 153, 72, 18)},
        {90, 94, IDC_NX, IDC_NX_SPIN, nullptr, &v.Nx, 1, "Nx  количество шагов на Lx",
         QRect(90, 110, 86, 18)},
        {89, 137, IDC_NY, IDC_NY_SPIN, nullptr, &v.Ny, 1, "Ny  количество шагов на Ly",
         QRect(89, 153, 86, 18)},
        {15, 174, IDC_MX, IDC_MX_SPIN, nullptr, &v.Mx, 1, "Mx  длина ступеньки в шагах",
         QRect(72, 175, 105, 10)},
        {15, 193, IDC_MY, IDC_MY_SPIN, nullptr, &v.My, 1, "My  высота ступеньки в шагах",
         QRect(72, 194, 105, 10)},
    };
    for (const auto& f : fields) {
        AddField(f.x, f.y, f.editId, f.spinId, f.d, f.i, f.step);
        AddLabel(QString::fromUtf8(f.label), f.labelRect);
    }
    RewriteFields();
}

void Tool1::Activate() {
    RewriteFields();
}

bool Tool1::Leave() {
    LoadValues();
    const bool ok = ReadFields();
    ApplyGridLimits(m_values);
    StoreValues();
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

void Tool1::Spin(std::size_t index, int direction) {
    LoadValues();
    ReadFields();  // an unreadable field keeps its stored value
    if (direction != 0) StepField(index, direction);
    ApplyGridLimits(m_values);
    StoreValues();
    RewriteFields();
}

void Tool1::EditChanged() {
    LoadValues();
    const bool ok = ReadFields();
    ApplyGridLimits(m_values);
    StoreValues();
    RewriteFields();  // an unreadable text gives way to the stored value
    if (!ok) SelectFailedField();
}

}  // namespace aerostep
