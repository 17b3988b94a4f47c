#pragma once

// Fixed identifiers of the parameters dialog: its templates and controls. The
// controls carry these numbers as their Qt object names. The two pages reuse
// numbers, so each page has a namespace of its own.

namespace aerostep::dlg {

// Dialog templates.
inline constexpr int IDD_SHEET = 138;
inline constexpr int IDD_TOOL1 = 139;  // "Параметры сетки"
inline constexpr int IDD_TOOL0 = 140;  // "Метод и параметры потока"

// SheetDialog.
inline constexpr int IDOK = 1;
inline constexpr int IDC_SHEET_FRAME = 1002;  // marks where the page sheet goes

// Page Tool0: method, inflow state and gas.
namespace tool0 {
inline constexpr int IDC_GODUNOV = 1005;
inline constexpr int IDC_LAX_WENDROFF = 1006;
inline constexpr int IDC_HARTEN = 1007;
inline constexpr int IDC_REFRESH = 1008;  // "Перерисовка при паузе"
inline constexpr int IDC_UO = 1009;
inline constexpr int IDC_UO_SPIN = 1010;
inline constexpr int IDC_PO = 1011;
inline constexpr int IDC_PO_SPIN = 1012;
inline constexpr int IDC_RO = 1013;
inline constexpr int IDC_RO_SPIN = 1014;
inline constexpr int IDC_G = 1015;
inline constexpr int IDC_G_SPIN = 1016;
}  // namespace tool0

// Page Tool1: time, channel, grid and step.
namespace tool1 {
inline constexpr int IDC_LX = 1003;
inline constexpr int IDC_LX_SPIN = 1004;
inline constexpr int IDC_LY = 1005;
inline constexpr int IDC_LY_SPIN = 1006;
inline constexpr int IDC_NX = 1007;
inline constexpr int IDC_NX_SPIN = 1008;
inline constexpr int IDC_NY = 1009;
inline constexpr int IDC_NY_SPIN = 1010;
inline constexpr int IDC_MX = 1011;
inline constexpr int IDC_MX_SPIN = 1012;
inline constexpr int IDC_MY = 1013;
inline constexpr int IDC_MY_SPIN = 1014;
inline constexpr int IDC_LT = 1015;
inline constexpr int IDC_LT_SPIN = 1016;
inline constexpr int IDC_CFL = 1017;
inline constexpr int IDC_CFL_SPIN = 1018;
inline constexpr int IDC_NOUT = 1019;
inline constexpr int IDC_NOUT_SPIN = 1020;
}  // namespace tool1

}  // namespace aerostep::dlg
