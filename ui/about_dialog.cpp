/*
 * Builds a modal box of fixed size whose controls are placed by hand in dialog units, so the
 * layout scales with the font. The constructor does all the work; afterwards only the two buttons
 * act. OK ends the dialog through accept, while the other button opens the build's home page and
 * leaves the box open.
 */
#include "ui/about_dialog.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>

#include "dialogs/dialog_units.h"
#include "resources/icons.h"
#include "resources/resource_ids.h"

#ifndef AEROSTEP_HOME_PAGE
#error "AEROSTEP_HOME_PAGE must be defined by the build"
#endif
#ifndef AEROSTEP_VERSION
#error "AEROSTEP_VERSION must be defined by the build"
#endif

namespace aerostep {

QUrl CAboutDlg::HomePageUrl() {
    return QUrl(QStringLiteral(AEROSTEP_HOME_PAGE));
}

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QString::number(res::IDD_ABOUTBOX));
    setWindowTitle(QStringLiteral("О программе Aerostep"));
    setModal(true);
    // This replaces the whole set of window flags, so the title bar offers a close button but no
    // minimise or maximise button.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    const DialogUnits du(font());
    setFixedSize(du.Size(239, 62));

    auto* icon = new QLabel(this);
    const QRect iconRect = du.Rect(11, 17, 21, 20);
    // The unit rectangle need not be square in pixels, so the icon takes the shorter side and is
    // centred in the rest. The device pixel ratio keeps it sharp on scaled screens.
    const int side = std::min(iconRect.width(), iconRect.height());
    icon->setGeometry(iconRect);
    icon->setPixmap(res::AppIcon().pixmap(QSize(side, side), devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);

    // Plain text: ampersands are shown as they are.
    auto* name = new QLabel(QStringLiteral("Aerostep"), this);
    name->setTextFormat(Qt::PlainText);
    name->setGeometry(du.Rect(46, 10, 46, 8));

    auto* version =
        new QLabel(QStringLiteral("Версия ") + QStringLiteral(AEROSTEP_VERSION) + "   2008", this);
    version->setTextFormat(Qt::PlainText);
    version->setGeometry(du.Rect(130, 9, 75, 8));
    // Never clip a text: a font wider than the layout's own takes more room.
    for (QLabel* label : {name, version})
        label->resize(std::max(label->width(), label->sizeHint().width()), label->height());

    m_homePage = new QPushButton(QStringLiteral("Домашняя страница Aerostep"), this);
    m_homePage->setObjectName(QString::number(res::IDC_HOME_PAGE));
    m_homePage->setGeometry(du.Rect(45, 40, 133, 14));
    // Push buttons in a QDialog are auto-default otherwise, and Enter would open the home page
    // whenever this button had the focus.
    m_homePage->setAutoDefault(false);
    connect(m_homePage, &QPushButton::clicked, this, &CAboutDlg::OnHomePage);

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QString::number(res::IDOK));
    m_ok->setGeometry(du.Rect(195, 40, 36, 14));
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    // The home page button is created earlier and would come first in the tab order, so the
    // initial focus is set explicitly.
    m_ok->setFocus();
}

void CAboutDlg::OnHomePage() {
    // Whether a browser starts or not, the box stays open and nothing is said.
    (void)QDesktopServices::openUrl(HomePageUrl());
}

}  // namespace aerostep
