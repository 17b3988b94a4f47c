/*
 * Keeps the program's user-visible texts in one constant table keyed by integer id and hands them
 * out as QString. LoadString is the single way into the table; the command, application title and
 * quantity accessors pick an id and cut or pass on what it returns. The names of the numerical
 * methods come from the solver instead, and the presentation names are literals in their own
 * switch. A lookup that finds nothing gives an empty string, which ViewTitle tests to drop the
 * whole title. Nothing here changes at run time, so the calls need no particular order.
 */
#include "resources/strings.h"

#include <iterator>

#include "resources/resource_ids.h"
#include "solver/flow_params.h"

namespace aerostep::res {
namespace {

// The text points at a string literal, which lives as long as the program, so an entry owns
// nothing.
struct Entry {
    int id;
    const char* text;  // UTF-8
};

// The order of entries matters only for a repeated id, where the first one wins. In a command's
// text the first newline is the separator between prompt and tooltip, so neither part may gain one
// before it. IDS_NO_ACTIVE_PICTURE has newlines of its own and must be read whole through
// LoadString. The nine quantity titles follow the member order of CellValues, R to Uy, and their
// offsets are the Jg of QuantityTitle.
constexpr Entry kStrings[] = {
    {IDR_MAINFRAME, "Aerostep"},
    {IDS_APP_TITLE, "Расчет задачи сверхзвукового обтекания препятствия в виде \"ступеньки\""},
    {IDS_QUANTITY_TITLE0 + 0, "Плотность R"},
    {IDS_QUANTITY_TITLE0 + 1, "Давление P"},
    // The last letter is the Cyrillic capital Е (U+0415).
    {IDS_QUANTITY_TITLE0 + 2, "Внутренняя энергия \u0415"},
    {IDS_QUANTITY_TITLE0 + 3, "Число Маха M"},
    {IDS_QUANTITY_TITLE0 + 4, "Энтальпия H"},
    {IDS_QUANTITY_TITLE0 + 5, "Энтропия S"},
    {IDS_QUANTITY_TITLE0 + 6, "Модуль скорости |U|"},
    {IDS_QUANTITY_TITLE0 + 7, "Компонента скорости по оси X: Ux"},
    {IDS_QUANTITY_TITLE0 + 8, "Компонента скорости по оси Y: Uy"},
    {IDS_CAPTION_FORMAT, "Jt=%i  Time=%.4f  (max Time=%.4f)"},

    // Toolbar commands: status-bar prompt, then tooltip.
    {ID_START, "Старт расчета\nСтарт расчета"},
    {ID_PAUSE, "Пауза расчета\nПауза расчета"},
    {ID_RESET, "Установка начального состояния расчета\nУстановка начального состояния расчета"},
    {ID_REFRESH, "Обновление изображения\nОбновление изображения"},
    {ID_PARAMETERS, "Параметры расчета\nВызов диалога задания параметров расчета"},
    {ID_ISOLINES, "Представление решения в виде изолиний\nИзолинии"},
    {ID_SURFACE, "Представление решения в виде поверхности\nПоверхность"},
    {ID_STEREOGRAM, "Стереограмма поверхности\nСтереограмма поверхности"},
    {ID_COLOR, "Смена режима закрашивания поверхности\nЦвет поверхности вкл/выкл"},
    {ID_QUANTITY_R, "Плотность R\nПлотность R"},
    {ID_QUANTITY_P, "Давление P\nДавление P"},
    {ID_QUANTITY_E, "Внутренняя энергия E\nВнутренняя энергия E"},
    {ID_QUANTITY_M, "Число Маха M\nЧисло Маха M"},
    {ID_QUANTITY_H, "Энтальпия H\nЭнтальпия H"},
    {ID_QUANTITY_S, "Энтропия S\nЭнтропия S"},
    {ID_QUANTITY_U, "Модуль скорости |U|\nМодуль скорости |U|"},
    {ID_QUANTITY_UX, "Компонента скорости Ux\nКомпонента скорости Ux"},
    {ID_QUANTITY_UY, "Компонента скорости Uy\nКомпонента скорости  Uy"},
    {ID_ZOOM_IN, "Увеличение графика\nУвеличение графика"},
    {ID_ZOOM_OUT, "Уменьшение графика\nУменьшение графика"},
    {ID_ROTATE_LEFT, "Вращение поверхности налево\nВращение налево"},
    {ID_ROTATE_RIGHT, "Вращение поверхности направо\nВращение направо"},
    {ID_TILT_FORWARD, "Наклон поверхности вперед\nНаклон вперед"},
    {ID_TILT_BACK, "Наклон поверхности назад\nНаклон назад"},
    {ID_APP_ABOUT, "Display program information, version number and copyright\nAbout"},

    // The Analysis menu.
    {ID_PROFILE_X, "Профиль величины вдоль оси x на линии y = const\nПрофиль по x"},
    {ID_PROFILE_Y, "Профиль величины вдоль оси y на линии x = const\nПрофиль по y"},
    {ID_PROBE, "История величины в точке потока по шагам расчета\nЗонд"},

    // Menu commands of the framework.
    {ID_FILE_PRINT, "Print the active document\nPrint"},
    {ID_FILE_PRINT_PREVIEW, "Display full pages\nPrint Preview"},
    {ID_FILE_PRINT_SETUP, "Change the printer and printing options\nPrint Setup"},
    {ID_FILE_MRU_FILE1, "Open this document"},
    {ID_APP_EXIT, "Quit the application; prompts to save documents\nExit"},
    {ID_VIEW_TOOLBAR, "Show or hide the toolbar\nToggle ToolBar"},
    {ID_VIEW_STATUS_BAR, "Show or hide the status bar\nToggle StatusBar"},

    // File menu commands: status-bar prompt, then the menu text.
    {ID_FILE_SAVE_RUN,
     "Сохранение состояния расчета в файл для продолжения расчета\n"
     "Сохранить расчёт…"},
    {ID_FILE_OPEN_RUN,
     "Восстановление расчета из файла; расчет продолжается кнопкой \"Старт "
     "расчета\"\nОткрыть расчёт…"},
    {ID_FILE_EXPORT_VTK, "Запись решения в файл VTK для ParaView и VisIt\nЭкспорт VTK…"},
    {ID_FILE_EXPORT_CSV, "Запись решения в таблицу CSV по ячейкам сетки\nЭкспорт CSV…"},
    {ID_FILE_SAVE_PICTURE, "Сохранение рисунка активного окна в файл PNG\nСохранить рисунок…"},
    {IDS_RUN_FILE_FILTER, "Файлы расчета (*.aerorun);;Все файлы (*)"},
    {IDS_VTK_FILE_FILTER, "Файлы VTK (*.vti);;Все файлы (*)"},
    {IDS_CSV_FILE_FILTER, "Таблицы CSV (*.csv);;Все файлы (*)"},
    {IDS_PNG_FILE_FILTER, "Рисунки PNG (*.png);;Все файлы (*)"},
    {IDS_NO_ACTIVE_PICTURE,
     "Нет активного окна с рисунком.\n\n"
     "Следует выбрать окно, рисунок которого нужно сохранить"},
    {IDS_PICTURE_NOT_ENCODED, "рисунок не удалось записать в формате PNG"},
};

}  // namespace

QString LoadString(int id) {
    // The method names are the solver's own, which also names them without Qt.
    static_assert(IDS_METHOD_LAX_WENDROFF - IDS_METHOD_GODUNOV == LaxWendroff &&
                  IDS_METHOD_HARTEN - IDS_METHOD_GODUNOV == Harten);
    // Tested before the table, so an entry there with an id in this range would never be found.
    // The offset from the first id is the method number: IDS_METHOD_HARTEN passes Harten to
    // MethodName.
    if (id >= IDS_METHOD_GODUNOV && id <= IDS_METHOD_HARTEN)
        return QString::fromUtf8(MethodName(id - IDS_METHOD_GODUNOV));
    for (const Entry& e : kStrings)
        if (e.id == id) return QString::fromUtf8(e.text);
    return {};
}

QString CommandPrompt(int commandId) {
    // Without a newline, section returns the whole string, so a one-line entry such as
    // ID_FILE_MRU_FILE1 still has a prompt.
    return LoadString(commandId).section(u'\n', 0, 0);
}

QString CommandTooltip(int commandId) {
    const QString s = LoadString(commandId);
    const int nl = s.indexOf(u'\n');
    // For ID_FILE_PRINT the newline is at index 25, and the text from index 26 on is "Print".
    return nl < 0 ? s : s.mid(nl + 1);
}

QString AppTitle() {
    return LoadString(IDS_APP_TITLE);
}

QString QuantityTitle(int Jg) {
    // Checked before the sum, because an offset outside 0 to 8 could land on the id of an
    // unrelated string.
    if (Jg < 0 || Jg > 8) return {};
    return LoadString(IDS_QUANTITY_TITLE0 + Jg);
}

QString PresentationName(int kind) {
    // The values start at 2, so 0 and 1 fall through to the empty result like any other unlisted
    // kind.
    switch (kind) {
        case 2:
            return QString::fromUtf8("изолинии");
        case 3:
            return QString::fromUtf8("поверхность");
        case 4:
            return QString::fromUtf8("стереограмма");
    }
    return {};
}

QString ViewTitle(int Jg, int kind) {
    const QString quantity = QuantityTitle(Jg), presentation = PresentationName(kind);
    // One missing half empties the title, so no window shows a dangling dash: (1, 3) gives
    // "Давление P — поверхность", while (9, 3) gives nothing.
    if (quantity.isEmpty() || presentation.isEmpty()) return {};
    return quantity + QString::fromUtf8(" — ") + presentation;
}

}  // namespace aerostep::res
