#include "dialogs/sheet_dialog.h"

#include <QFrame>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QWheelEvent>

#include "dialogs/dialog_units.h"
#include "dialogs/tool0.h"
#include "dialogs/tool1.h"
#include "resources/resource_ids.h"

namespace aerostep {

namespace {

// A tab bar that asks before the user moves to another page; the page being
// left may refuse.
class SheetTabBar : public QTabBar {
  public:
    SheetTabBar(std::function<bool()> mayLeave, QWidget* parent)
        : QTabBar(parent), m_mayLeave(std::move(mayLeave)) {}

    // More than a question: the page reads and stores its fields and may show a message, so
    // callers first check that the event would change the page.
    bool MayLeave() { return m_mayLeave(); }

  protected:
    void mousePressEvent(QMouseEvent* event) override {
        const int index = tabAt(event->position().toPoint());
        // A press on the current tab, beside the tabs (index -1) or with another button asks
        // nothing. The question comes before the base class gets the press, which may switch the
        // page.
        if (event->button() == Qt::LeftButton && index >= 0 && index != currentIndex() &&
            !MayLeave()) {
            event->accept();
            return;
        }
        QTabBar::mousePressEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override {
        const int offset = event->key() == Qt::Key_Left    ? -1
                           : event->key() == Qt::Key_Right ? 1
                                                           : 0;
        const int index = currentIndex() + offset;
        // At the ends there is no page to leave for: Left on page 0 gives -1, and Right on page 1
        // of two gives 2, which equals count(), so the key passes on unasked.
        if (offset != 0 && index >= 0 && index < count() && !MayLeave()) {
            event->accept();
            return;
        }
        QTabBar::keyPressEvent(event);
    }
    // The wheel does not turn pages: a page is left only on purpose.
    void wheelEvent(QWheelEvent* event) override { event->ignore(); }

  private:
    std::function<bool()> m_mayLeave;
};

// The page sheet; Ctrl+Tab and Ctrl+PgUp/PgDn ask the page too.
class PageSheet : public QTabWidget {
  public:
    PageSheet(std::function<bool()> mayLeave, QWidget* parent)
        : QTabWidget(parent), m_bar(new SheetTabBar(std::move(mayLeave), this)) {
        // QTabWidget requires its bar to be installed before the first addTab.
        setTabBar(m_bar);
        m_bar->setUsesScrollButtons(false);
        m_bar->setElideMode(Qt::ElideNone);
    }

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        const int key = event->key();
        const bool turnsPage = (event->modifiers() & Qt::ControlModifier) &&
                               (key == Qt::Key_Tab || key == Qt::Key_Backtab ||
                                key == Qt::Key_PageUp || key == Qt::Key_PageDown);
        if (turnsPage && count() > 1 && !m_bar->MayLeave()) {
            event->accept();
            return;
        }
        QTabWidget::keyPressEvent(event);
    }

  private:
    SheetTabBar* m_bar;
};

}  // namespace

SheetDialog::SheetDialog(FlowParams& params, SolverControl& control, QWidget* owner,
                         std::function<void(const QString&)> setMainCaption,
                         const QString& messageCaption)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                         Qt::WindowCloseButtonHint),
      m_params(params) {
    setObjectName(QString::number(res::IDD_SHEET));
    setModal(false);
    const DialogUnits u(font());

    m_frame = new QFrame(this);
    m_frame->setObjectName(QString::number(res::IDC_SHEET_FRAME));
    m_frame->setFrameShape(QFrame::Box);
    m_frame->setGeometry(u.Rect(7, 7, 187, 238));

    m_sheet = new PageSheet([this] { return LeaveCurrentPage(); }, this);
    // Created without a parent; addTab hands the pages to the sheet, which then owns them.
    m_tool0 = new Tool0(params, control);
    m_tool1 = new Tool1(params);
    m_tool0->SetMessageCaption(messageCaption);
    m_tool1->SetMessageCaption(messageCaption);
    m_sheet->addTab(m_tool0, QStringLiteral("Метод и параметры потока"));
    m_sheet->addTab(m_tool1, QStringLiteral("Параметры сетки"));

    // The sheet covers the frame; should the pages and tabs need more room in
    // this font, the sheet grows and the OK button and the dialog move with it.
    const QRect frame = m_frame->geometry();
    const QSize need = m_sheet->sizeHint().expandedTo(m_sheet->minimumSizeHint());
    m_sheet->setGeometry(QRect(frame.topLeft(), frame.size().expandedTo(need)));
    // Example in pixels: a frame of 300 x 400 and a need of 320 x 380 give a sheet of 320 x 400
    // and grow = (20, 0), so the button moves 20 to the right and the dialog widens by 20.
    const QPoint grow(m_sheet->geometry().right() - frame.right(),
                      m_sheet->geometry().bottom() - frame.bottom());

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QString::number(res::IDOK));
    m_ok->setDefault(true);
    m_ok->setGeometry(u.Rect(146, 250, 48, 14).translated(grow));
    connect(m_ok, &QPushButton::clicked, this, &SheetDialog::accept);
    setFixedSize(QSize(u.X(201), u.Y(271)) + QSize(grow.x(), grow.y()));

    ResetTitle();
    // Relies on the title set just before; calling an empty std::function would throw.
    if (setMainCaption) setMainCaption(windowTitle());

    // The first addTab made page 0 current before currentChanged was connected, so this page is
    // activated by hand.
    m_tool0->Activate();
    connect(m_sheet, &QTabWidget::currentChanged, this, &SheetDialog::PageShown);
}

SheetDialog::~SheetDialog() = default;

void SheetDialog::Present() {
    // A hidden dialog opens on the values in force: whatever was typed and
    // not stored before it was closed is gone.
    if (!isVisible()) PageShown(m_sheet->currentIndex());
    showNormal();
    raise();
    activateWindow();
}

void SheetDialog::ParametersReplaced() {
    ResetTitle();
    // The index stays the same, so currentChanged is silent and PageShown is called directly. Text
    // not yet read gives way to the new parameters.
    PageShown(m_sheet->currentIndex());
}

void SheetDialog::accept() {
    // OK stores the page shown as leaving it does; a field that cannot be
    // read keeps the dialog open, its message shown.
    if (!LeaveCurrentPage()) return;
    ResetTitle();
    QDialog::accept();
}

void SheetDialog::reject() {
    ResetTitle();
    QDialog::reject();
}

// Runs while the old page is still current. A refusal does not undo the reading: fields read
// before the failed one are already stored.
bool SheetDialog::LeaveCurrentPage() {
    return m_sheet->currentWidget() == m_tool0 ? m_tool0->Leave() : m_tool1->Leave();
}

void SheetDialog::PageShown(int index) {
    if (m_sheet->widget(index) == m_tool0) {
        m_tool0->Activate();
    } else {
        m_tool1->Activate();
    }
}

void SheetDialog::ResetTitle() {
    setWindowTitle(QString::fromUtf8(MethodName(m_params.method)));
}

}  // namespace aerostep
