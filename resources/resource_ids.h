#pragma once

// The program's fixed identifiers: commands, strings, dialog templates,
// controls, cursors and the main frame's resource set. Commands keep these
// numbers everywhere (toolbar, menu, status prompts, tests).

namespace aerostep::res {

// Main frame resource set: menu, toolbar, window icon and document string.
inline constexpr int IDR_MAINFRAME = 128;

// Arrow cursors of the four mouse regions of a surface picture.
inline constexpr int IDC_ARROW_DOWN = 130;   // TiltBack
inline constexpr int IDC_ARROW_LEFT = 131;   // RotateLeft
inline constexpr int IDC_ARROW_RIGHT = 132;  // RotateRight
inline constexpr int IDC_ARROW_UP = 133;     // TiltForward

// Dialog templates.
inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDD_SHEET = 138;
inline constexpr int IDD_TOOL1 = 139;  // grid parameters page
inline constexpr int IDD_TOOL0 = 140;  // method and flow page

// Toolbar commands, in toolbar order.
inline constexpr int ID_START = 32771;
inline constexpr int ID_PAUSE = 32822;
inline constexpr int ID_RESET = 32825;
inline constexpr int ID_REFRESH = 32774;
inline constexpr int ID_PARAMETERS = 32823;
inline constexpr int ID_ISOLINES = 32800;
inline constexpr int ID_SURFACE = 32801;
inline constexpr int ID_STEREOGRAM = 32803;
inline constexpr int ID_COLOR = 32802;
inline constexpr int ID_QUANTITY_R = 32815;
inline constexpr int ID_QUANTITY_P = 32784;
inline constexpr int ID_QUANTITY_E = 32816;
inline constexpr int ID_QUANTITY_M = 32818;
inline constexpr int ID_QUANTITY_H = 32819;
inline constexpr int ID_QUANTITY_S = 32786;
inline constexpr int ID_QUANTITY_U = 32776;
inline constexpr int ID_QUANTITY_UX = 32794;
inline constexpr int ID_QUANTITY_UY = 32795;
inline constexpr int ID_ZOOM_IN = 32807;
inline constexpr int ID_ZOOM_OUT = 32808;
inline constexpr int ID_ROTATE_LEFT = 32806;
inline constexpr int ID_ROTATE_RIGHT = 32805;
inline constexpr int ID_TILT_FORWARD = 32781;
inline constexpr int ID_TILT_BACK = 32782;
inline constexpr int ID_APP_ABOUT = 57664;

// Quantity commands by Jg (R, P, E, M, H, S, |U|, Ux, Uy).
inline constexpr int kQuantityCommands[9] = {ID_QUANTITY_R, ID_QUANTITY_P,  ID_QUANTITY_E,
                                             ID_QUANTITY_M, ID_QUANTITY_H,  ID_QUANTITY_S,
                                             ID_QUANTITY_U, ID_QUANTITY_UX, ID_QUANTITY_UY};

// Menu commands of the framework.
inline constexpr int ID_FILE_PRINT = 57607;
inline constexpr int ID_FILE_PRINT_PREVIEW = 57609;
inline constexpr int ID_FILE_PRINT_SETUP = 57606;
inline constexpr int ID_FILE_MRU_FILE1 = 57616;
inline constexpr int ID_APP_EXIT = 57665;
inline constexpr int ID_VIEW_TOOLBAR = 59392;
inline constexpr int ID_VIEW_STATUS_BAR = 59393;
inline constexpr int ID_WINDOW_ARRANGE = 57649;
inline constexpr int ID_WINDOW_CASCADE = 57650;
inline constexpr int ID_WINDOW_TILE_HORZ = 57651;
inline constexpr int ID_WINDOW_TILE_VERT = 57652;

// The Analysis menu: profiles and probes.
inline constexpr int ID_PROFILE_X = 32900;
inline constexpr int ID_PROFILE_Y = 32901;
inline constexpr int ID_PROBE = 32902;

// Strings.
inline constexpr int IDS_APP_TITLE = 57344;        // application title, message box caption
inline constexpr int IDS_QUANTITY_TITLE0 = 61448;  // window titles 61448 + Jg
inline constexpr int IDS_CAPTION_FORMAT = 61458;
inline constexpr int IDS_METHOD_GODUNOV = 61459;  // method names 61459 + method
inline constexpr int IDS_METHOD_LAX_WENDROFF = 61460;
inline constexpr int IDS_METHOD_HARTEN = 61461;

// About box controls.
inline constexpr int IDOK = 1;
inline constexpr int IDC_HOME_PAGE = 1013;

// Parameters dialog: the frame that places the property sheet.
inline constexpr int IDC_SHEET_FRAME = 1002;

// Page "Метод и параметры потока" (template 140).
namespace tool0 {
inline constexpr int IDC_GODUNOV = 1005;
inline constexpr int IDC_LAX_WENDROFF = 1006;
inline constexpr int IDC_HARTEN = 1007;
inline constexpr int IDC_REDRAW_ON_PAUSE = 1008;
inline constexpr int IDC_UO = 1009;
inline constexpr int IDC_UO_SPIN = 1010;
inline constexpr int IDC_PO = 1011;
inline constexpr int IDC_PO_SPIN = 1012;
inline constexpr int IDC_RO = 1013;
inline constexpr int IDC_RO_SPIN = 1014;
inline constexpr int IDC_G = 1015;
inline constexpr int IDC_G_SPIN = 1016;
}  // namespace tool0

// Page "Параметры сетки" (template 139).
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

}  // namespace aerostep::res
