/*
 * Turns mouse and key presses on a pair of arrows into Stepped signals: a direction for each step,
 * then 0 at the end. A mouse press steps at once and starts m_repeat, which goes on stepping until
 * Release or StopRepeat clears m_held; keys rely on the keyboard's own auto-repeat instead.
 */
#include "dialogs/step_arrows.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QToolButton>

namespace aerostep {

StepArrows::StepArrows(QWidget* parent)
    : QWidget(parent), m_up(new QToolButton(this)), m_down(new QToolButton(this)) {
    setFocusPolicy(Qt::TabFocus);
    const struct {
        QToolButton* button;
        Qt::ArrowType arrow;
        const char* name;
        int direction;
    } arrows[] = {{m_up, Qt::UpArrow, "up", 1}, {m_down, Qt::DownArrow, "down", -1}};
    for (const auto& a : arrows) {
        a.button->setObjectName(QString::fromLatin1(a.name));
        a.button->setArrowType(a.arrow);
        // A click on an arrow leaves the keyboard focus where it is, e.g. in the edit field; the
        // pair itself takes it by Tab.
        a.button->setFocusPolicy(Qt::NoFocus);
        const int direction = a.direction;
        connect(a.button, &QToolButton::pressed, this, [this, direction] { Press(direction); });
        connect(a.button, &QToolButton::released, this, [this] { Release(); });
    }
    connect(&m_repeat, &QTimer::timeout, this, [this] { Repeat(); });
}

void StepArrows::Press(int direction) {
    // Direction and timer are set before the signal, because a receiver may call StopRepeat during
    // it; a timer started afterwards would go on repeating.
    m_held = direction;
    m_repeat.start(style()->styleHint(QStyle::SH_SpinBox_ClickAutoRepeatThreshold, nullptr, this));
    emit Stepped(direction);
}

void StepArrows::Repeat() {
    if (m_held == 0) {
        m_repeat.stop();
        return;
    }
    // The first timeout came after the threshold delay; from here the repeat rate sets the
    // interval.
    m_repeat.start(style()->styleHint(QStyle::SH_SpinBox_ClickAutoRepeatRate, nullptr, this));
    emit Stepped(m_held);
}

void StepArrows::Release() {
    if (m_held == 0) return;
    m_held = 0;
    m_repeat.stop();
    emit Stepped(0);
}

void StepArrows::StopRepeat() {
    // With m_held cleared, a later Release returns early and sends no 0.
    m_held = 0;
    m_repeat.stop();
    m_up->setDown(false);
    m_down->setDown(false);
}

void StepArrows::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Up:
            KeyStep(1);
            break;
        case Qt::Key_Down:
            KeyStep(-1);
            break;
        default:
            QWidget::keyPressEvent(event);
            return;
    }
    event->accept();
}

void StepArrows::keyReleaseEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
        // Auto-repeat sends releases between its presses; skipping them gives a held key a single
        // end, e.g. 1, 1, 1, 0.
        if (!event->isAutoRepeat()) KeyEnd();
        event->accept();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

// The arrows leave a one-pixel border in which the keyboard focus shows.
void StepArrows::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QRect r = rect().adjusted(1, 1, -1, -1);
    const int half = r.height() / 2;
    m_up->setGeometry(r.x(), r.y(), r.width(), half);
    // The lower arrow takes the odd pixel: a height of 17 leaves 15 inside the border, split into
    // 7 and 8.
    m_down->setGeometry(r.x(), r.y() + half, r.width(), r.height() - half);
}

void StepArrows::paintEvent(QPaintEvent*) {
    if (!hasFocus()) return;
    QPainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

void StepArrows::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void StepArrows::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

}  // namespace aerostep
