// The main frame's menu, toolbar and status bar, and the commands behind them.
#include <QAction>
#include <QActionGroup>
#include <QHash>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QStatusBar>
#include <QToolBar>

#include "dialogs/sheet_dialog.h"
#include "resources/icons.h"
#include "resources/resource_ids.h"
#include "resources/strings.h"
#include "ui/app.h"
#include "ui/key_locks.h"
#include "ui/main_frame.h"
#include "ui/quantity_window.h"
#include "ui/view_math.h"

namespace aerostep {

using namespace res;

namespace {

// The toolbar, left to right; 0 stands for a separator.
constexpr int kToolbar[] = {
    ID_START,
    ID_PAUSE,
    ID_RESET,
    ID_REFRESH,
    0,
    ID_PARAMETERS,
    0,
    ID_ISOLINES,
    ID_SURFACE,
    ID_STEREOGRAM,
    0,
    ID_COLOR,
    0,
    ID_QUANTITY_R,
    ID_QUANTITY_P,
    ID_QUANTITY_E,
    ID_QUANTITY_M,
    ID_QUANTITY_H,
    ID_QUANTITY_S,
    ID_QUANTITY_U,
    ID_QUANTITY_UX,
    ID_QUANTITY_UY,
    0,
    ID_ZOOM_IN,
    ID_ZOOM_OUT,
    0,
    ID_ROTATE_LEFT,
    ID_ROTATE_RIGHT,
    ID_TILT_FORWARD,
    ID_TILT_BACK,
    0,
    ID_APP_ABOUT,
};

}  // namespace

// Looks the action up by its object name, the decimal id that CreateActions gave it. The search
// stops at the frame's direct children, so items that CreateMenus makes inside a menu are not
// found: ID_FILE_PRINT gives null, while ID_START gives the toolbar's action. Callers here use the
// result unchecked, so pass an id made by CreateActions.
QAction* CMainFrame::Command(int id) const {
    return findChild<QAction*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

// Has to run before CreateToolBar and before CreateMenus reaches the Help menu, since both fetch
// these actions through Command and would get null.
void CMainFrame::CreateActions() {
    const auto make = [this](int id, const QString& text = {}) {
        auto* a = new QAction(this);
        a->setObjectName(QString::number(id));
        a->setText(text.isEmpty() ? CommandTooltip(id) : text);
        a->setIcon(CommandIcon(id));
        a->setStatusTip(CommandPrompt(id));
        a->setToolTip(CommandTooltip(id));
        return a;
    };
    // The toolbar table doubles as the list of actions to make, so a new button needs an entry
    // there and a handler below. About is made apart because its text differs from its tooltip.
    for (int id : kToolbar)
        if (id != 0 && id != ID_APP_ABOUT) make(id);
    make(ID_APP_ABOUT, QStringLiteral("&About Aerostep..."));

    // Check groups and the check box, with their initial checks.
    m_runGroup = new QActionGroup(this);
    // A QActionGroup is exclusive by default: checking Pause unchecks Start, and the commands need
    // no code to keep the two apart.
    for (int id : {ID_START, ID_PAUSE}) m_runGroup->addAction(Command(id))->setCheckable(true);
    Command(ID_START)->setChecked(true);
    m_kindGroup = new QActionGroup(this);
    for (int id : {ID_ISOLINES, ID_SURFACE, ID_STEREOGRAM})
        m_kindGroup->addAction(Command(id))->setCheckable(true);
    Command(ID_ISOLINES)->setChecked(true);
    // Stands outside both groups, so it toggles on its own; OnColor reads the resulting check
    // mark.
    Command(ID_COLOR)->setCheckable(true);
    Command(ID_COLOR)->setChecked(true);

    // Handlers hang on triggered, which a user's click emits and setChecked does not. Code can
    // therefore move a check mark, as OnReset does, without running the command behind it.
    const auto on = [this](int id, auto handler) {
        connect(Command(id), &QAction::triggered, this, handler);
    };
    on(ID_START, [this] { OnStart(); });
    on(ID_PAUSE, [this] { OnPause(); });
    on(ID_RESET, [this] { OnReset(); });
    on(ID_REFRESH, [this] { OnRefresh(); });
    on(ID_PARAMETERS, [this] { OnParameters(); });
    // Choosing a presentation draws nothing; the kind is used by the next OpenQuantity.
    on(ID_ISOLINES, [this] { m_newKind = Isolines; });
    on(ID_SURFACE, [this] { m_newKind = Surface; });
    on(ID_STEREOGRAM, [this] { m_newKind = Stereogram; });
    on(ID_COLOR, [this] { OnColor(); });
    // Jg is captured by value, so each button keeps its own index into kQuantityCommands.
    for (int Jg = 0; Jg < kQuantityCount; ++Jg)
        on(kQuantityCommands[Jg], [this, Jg] { OpenQuantity(Jg); });
    on(ID_ZOOM_IN, [this] { OnZoom(+1); });
    on(ID_ZOOM_OUT, [this] { OnZoom(-1); });
    // OnRotate and OnTilt read just the sign of the step; the new angle comes from AngleUp or
    // AngleDown, not from the 5.
    on(ID_ROTATE_LEFT, [this] { OnRotate(-5); });
    on(ID_ROTATE_RIGHT, [this] { OnRotate(+5); });
    on(ID_TILT_FORWARD, [this] { OnTilt(-5); });
    on(ID_TILT_BACK, [this] { OnTilt(+5); });
    on(ID_APP_ABOUT, [this] { CAerostepApp::OnAppAbout(this); });
}

// The MDI area and the actions must exist by now: RebuildWindowMenu reads m_mdi, and the Help menu
// takes the About action from Command.
void CMainFrame::CreateMenus() {
    const auto item = [this](QMenu* menu, int id, const QString& text) {
        auto* a = menu->addAction(text);
        a->setObjectName(QString::number(id));
        a->setStatusTip(CommandPrompt(id));
        return a;
    };

    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    AddFileCommands(file);
    // The shortcut text only: no keyboard shortcut reaches a command.
    item(file, ID_FILE_PRINT, QStringLiteral("&Print...\tCtrl+P"))->setEnabled(false);
    item(file, ID_FILE_PRINT_PREVIEW, QStringLiteral("Print Pre&view"))->setEnabled(false);
    connect(item(file, ID_FILE_PRINT_SETUP, QStringLiteral("P&rint Setup...")), &QAction::triggered,
            this, [this] { OnPrintSetup(); });
    file->addSeparator();
    item(file, ID_FILE_MRU_FILE1, QStringLiteral("Recent File"))->setEnabled(false);
    file->addSeparator();
    connect(item(file, ID_APP_EXIT, QStringLiteral("E&xit")), &QAction::triggered, this,
            &QWidget::close);

    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    QAction* toolbar = item(view, ID_VIEW_TOOLBAR, QStringLiteral("&Toolbar"));
    QAction* status = item(view, ID_VIEW_STATUS_BAR, QStringLiteral("&Status Bar"));
    for (QAction* a : {toolbar, status}) a->setCheckable(true);
    // The check marks are read from the bars each time the menu opens, because a bar can also be
    // hidden by other means, such as the main window's own context menu.
    connect(view, &QMenu::aboutToShow, this, [this, toolbar, status] {
        toolbar->setChecked(m_toolBar->isVisible());
        status->setChecked(statusBar()->isVisible());
    });
    connect(toolbar, &QAction::triggered, this, [this](bool on) { m_toolBar->setVisible(on); });
    connect(status, &QAction::triggered, this, [this](bool on) { statusBar()->setVisible(on); });
    CreateColorMapMenu(view);
    view->addSeparator();
    QAction* labels = view->addAction(QString::fromUtf8("Подписи"));
    labels->setObjectName(QStringLiteral("showLabels"));
    labels->setStatusTip(
        QString::fromUtf8("Заголовок, оси в единицах канала и шкала значений на картах изолиний"));
    labels->setCheckable(true);
    connect(labels, &QAction::triggered, this, [this](bool on) { SetShowLabels(on); });

    CreateAnalysisMenu();

    m_windowMenu = menuBar()->addMenu(QStringLiteral("&Window"));
    connect(m_windowMenu, &QMenu::aboutToShow, this, [this] { RebuildWindowMenu(); });
    // Filled once now so that the menu has entries before its first opening; each later opening
    // rebuilds it.
    RebuildWindowMenu();

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->addAction(Command(ID_APP_ABOUT));
}

// The flag is stored before the redraws so that they see the new value. Isoline windows alone are
// redrawn, and quantities without such a window are skipped.
void CMainFrame::SetShowLabels(bool on) {
    m_showLabels = on;
    for (int Jg = 0; Jg < kQuantityCount; ++Jg)
        if (QuantityWindow* w = Window(Isolines, Jg)) w->Redraw();
}

void CMainFrame::RebuildWindowMenu() {
    // Clearing deletes the actions the menu owns, and their connections with them, so repeated
    // rebuilding does not pile up handlers.
    m_windowMenu->clear();
    const auto item = [this](int id, const QString& text, auto handler) {
        QAction* a = m_windowMenu->addAction(text);
        a->setObjectName(QString::number(id));
        connect(a, &QAction::triggered, this, handler);
    };
    item(ID_WINDOW_CASCADE, QStringLiteral("Окна &каскадом"), [this] { Cascade(); });
    item(ID_WINDOW_TILE_HORZ, QStringLiteral("Окна &горизонтально"),
         [this] { TileHorizontally(); });
    item(ID_WINDOW_TILE_VERT, QStringLiteral("Окна &вертикально"), [this] { TileVertically(); });
    item(ID_WINDOW_ARRANGE, QStringLiteral("&Arrange Icons"), [this] { ArrangeIcons(); });

    // The open windows, for activation.
    const QList<QMdiSubWindow*> windows = m_mdi->subWindowList(QMdiArea::CreationOrder);
    if (!windows.isEmpty()) m_windowMenu->addSeparator();
    int n = 0;
    for (QMdiSubWindow* w : windows) {
        ++n;
        // The first nine windows get a digit as mnemonic. An ampersand in a title is doubled so
        // that it shows as text: window 3 titled "A&B" becomes "&3 A&&B", and window 10 starts
        // with a plain "10 ".
        const QString text = (n < 10 ? QStringLiteral("&%1 ") : QStringLiteral("%1 ")).arg(n) +
                             w->windowTitle().replace(u'&', QStringLiteral("&&"));
        QAction* a = m_windowMenu->addAction(text);
        a->setCheckable(true);
        a->setChecked(w == m_mdi->activeSubWindow());
        // The window may be gone by the time the item is chosen, so the pointer is first looked
        // for in the current list, which compares it without dereferencing it.
        connect(a, &QAction::triggered, this, [this, w] {
            if (m_mdi->subWindowList().contains(w)) m_mdi->setActiveSubWindow(w);
        });
    }
}

void CMainFrame::CreateToolBar() {
    m_toolBar = new QToolBar(QStringLiteral("Toolbar"), this);
    m_toolBar->setObjectName(QString::number(IDR_MAINFRAME));
    m_toolBar->setIconSize(QSize(24, 24));
    m_toolBar->setAllowedAreas(Qt::AllToolBarAreas);
    m_toolBar->setFloatable(true);
    // The buttons are the same QAction objects that Command returns, so a check mark set in code
    // shows on the toolbar at once.
    for (int id : kToolbar) {
        if (id == 0)
            m_toolBar->addSeparator();
        else
            m_toolBar->addAction(Command(id));
    }
    addToolBar(Qt::TopToolBarArea, m_toolBar);
}

void CMainFrame::CreateStatusBar() {
    QStatusBar* bar = statusBar();
    // The message pane: "Ready" when idle; a command's prompt replaces it
    // while the pointer rests on the command.
    m_readyPane = new QLabel(QStringLiteral("Ready"), bar);
    // Stretch 1 gives the label the spare width. It is added as a normal widget, not a permanent
    // one, because a temporary message such as a status tip hides normal widgets.
    bar->addWidget(m_readyPane, 1);
    m_indicators = new KeyLockIndicators(bar);
}

// ---------------------------------------------------------------- commands

void CMainFrame::OnStart() {
    // The group has already moved the check mark when triggered arrives, so the solver's control
    // is all that is left to change; the same holds for OnPause.
    StartCommand(m_control);
}

void CMainFrame::OnPause() {
    PauseCommand(m_control);
}

void CMainFrame::OnReset() {
    // Moves the check mark from Start to Pause without calling OnPause.
    Command(ID_PAUSE)->setChecked(true);
    ResetCommand(m_control);
}

void CMainFrame::OnRefresh() {
    RefreshCommand(m_control);
}

// m_sheet stays null until the first use, which is why OnOpenRun tests it before reporting
// replaced parameters. The dialog sets the caption through the callback, since SetCaption is
// private.
void CMainFrame::OnParameters() {
    // Created once, modeless; later commands only show it again.
    if (!m_sheet)
        m_sheet = new SheetDialog(m_state->params, m_control, this,
                                  [this](const QString& caption) { SetCaption(caption); });
    m_sheet->Present();
}

void CMainFrame::OnColor() {
    // The surface renderer reads this copy of the check mark.
    m_view.m_colorOn = Command(ID_COLOR)->isChecked();
    // Redraws the active quantity in its active presentation; other windows are not redrawn by
    // this call.
    ShowQuantity(m_activeJg, m_activeKind, true);
}

// The sign alone matters: +1 takes ZoomUp and -1 takes ZoomDown. Surfaces and stereograms keep
// separate zooms, so changing one leaves the other as it was. With isolines active neither
// changes, though the picture is still redrawn.
void CMainFrame::OnZoom(double direction) {
    const auto step = [direction](double z) { return direction > 0 ? ZoomUp(z) : ZoomDown(z); };
    if (m_activeKind == Surface) m_view.m_zoom3D = step(m_view.m_zoom3D);
    if (m_activeKind == Stereogram) m_view.m_zoomStereo = step(m_view.m_zoomStereo);
    ShowQuantity(m_activeJg, m_activeKind, true);
}

void CMainFrame::OnRotate(int step) {
    // The angle changes whatever the active presentation is, unlike the zoom.
    m_view.m_rotation = step > 0 ? AngleUp(m_view.m_rotation) : AngleDown(m_view.m_rotation);
    ShowQuantity(m_activeJg, m_activeKind, true);
    // Cleared after ShowQuantity has returned, so the mark stays up for the whole of the redraw
    // call; OnTilt keeps the same order.
    m_repeatBusy = 0;
}

void CMainFrame::OnTilt(int step) {
    m_view.m_tilt = step > 0 ? AngleUp(m_view.m_tilt) : AngleDown(m_view.m_tilt);
    ShowQuantity(m_activeJg, m_activeKind, true);
    m_repeatBusy = 0;
}

void CMainFrame::OnPrintSetup() {
    // One printer object serves the whole session, so settings accepted in the dialog are still
    // there when it opens again. It is created on first use, when the application object that
    // QPrinter needs already exists.
    static QPrinter* printer = nullptr;
    if (!printer) printer = new QPrinter(QPrinter::HighResolution);
    QPrintDialog dialog(printer, this);
    dialog.setWindowTitle(QStringLiteral("Print Setup"));
    dialog.exec();
}

}  // namespace aerostep
