/*
 * Gives a parameters page its number fields: each entry of m_fields ties an edit and its arrows to
 * a double or int target. ReadFields() moves text into the targets and RewriteFields() moves the
 * targets back into text, while m_busy keeps the signals raised meanwhile from reaching
 * EditChanged() or Spin(). m_typing marks the field the user is still typing in, whose text may be
 * an unfinished number; it is set on a user's edit and cleared when the typing ends.
 */
#include "dialogs/param_page.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <algorithm>

#include "dialogs/field_reader.h"
#include "dialogs/grid_limits.h"
#include "dialogs/step_arrows.h"

namespace aerostep {

ParamPage::ParamPage(QSize sizeUnits, QWidget* parent) : QWidget(parent), m_units(font()) {
    setMinimumSize(m_units.X(sizeUnits.width()), m_units.Y(sizeUnits.height()));
}

// Finds the control by its number written as the object name, among direct children; null when
// there is none.
QLineEdit* ParamPage::Edit(int id) const {
    return findChild<QLineEdit*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

StepArrows* ParamPage::Arrows(int id) const {
    return findChild<StepArrows*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

void ParamPage::AddField(int x, int y, int editId, int spinId, double* d, int* i, double step) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::number(editId));
    edit->setAlignment(Qt::AlignRight);
    edit->setGeometry(m_units.Rect(x, y, 40, 14));
    edit->installEventFilter(this);
    auto* arrows = new StepArrows(this);
    arrows->setObjectName(QString::number(spinId));
    arrows->setGeometry(m_units.Rect(x + 43, y, 11, 14));

    // The arrows' handler keeps an index, since a pointer into m_fields would dangle when a later
    // push_back moves the entries.
    const std::size_t index = m_fields.size();
    m_fields.push_back({edit, arrows, d, i, step, QString()});
    connect(arrows, &StepArrows::Stepped, this, [this, index](int direction) {
        if (!m_busy) Spin(index, direction);
    });
    // A change by the user signals textEdited right before textChanged.
    connect(edit, &QLineEdit::textEdited, this, [this, edit] { m_edited = edit; });
    // The mark is taken and cleared before the busy test, so it cannot make a later setText() look
    // like typing.
    connect(edit, &QLineEdit::textChanged, this, [this, edit] {
        const bool typed = m_edited == edit;
        m_edited = nullptr;
        if (m_busy) return;
        if (typed) {
            m_typing = edit;
        } else if (m_typing == edit) {
            // Text set by code in the field being typed ends the typing without a call to
            // TypingFinished().
            m_typing = nullptr;
        }
        EditChanged();
    });
}

QLabel* ParamPage::AddLabel(const QString& text, QRect units) {
    auto* label = new QLabel(text, this);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // As tall as its text needs at the given width, should this font be wider.
    QRect r = m_units.Rect(units.x(), units.y(), units.width(), units.height());
    r.setHeight(std::max(r.height(), label->heightForWidth(r.width())));
    label->setGeometry(r);
    return label;
}

QGroupBox* ParamPage::AddGroup(const QString& title, QRect units) {
    auto* group = new QGroupBox(title, this);
    group->setGeometry(m_units.Rect(units.x(), units.y(), units.width(), units.height()));
    group->lower();  // the controls drawn over it are its siblings
    return group;
}

// Fields are read in the order they were added, up to the first bad one. Targets before it already
// hold new values, while it and those after it keep their old ones.
bool ParamPage::ReadFields(const QLineEdit* typing) {
    m_busy = true;
    m_failed = nullptr;
    for (Field& f : m_fields) {
        const std::string text = f.edit->text().toStdString();
        const bool mayBegin = f.edit == typing;
        if (f.d) {
            if (const auto v = ReadDouble(text)) {
                *f.d = *v;
                continue;
            }
            // An unfinished text such as "1e-" in the field being typed is passed over without a
            // message, and its target keeps the previous value.
            if (mayBegin && CanBeginDouble(text)) continue;
            ShowMessage(QStringLiteral("Enter a number."));
        } else {
            if (const auto v = ReadInt(text)) {
                *f.i = *v;
                continue;
            }
            if (mayBegin && CanBeginInt(text)) continue;
            ShowMessage(QStringLiteral("Enter an integer."));
        }
        // Runs after the message box has closed, so that the focus and selection land in the field
        // afterwards.
        m_failed = f.edit;
        SelectFailedField();
        break;
    }
    m_busy = false;
    return m_failed == nullptr;
}

void ParamPage::RewriteFields(const QLineEdit* keep) {
    m_busy = true;
    LoadValues();
    for (Field& f : m_fields) {
        // The kept field also keeps its old f.shown, so HoldsUserText() still compares its text
        // with what the page last wrote there.
        if (f.edit == keep) continue;
        f.shown = QString::fromStdString(f.d ? FormatDouble(*f.d) : FormatInt(*f.i));
        // Equal text is not set again, because setText() would move the cursor and drop the
        // selection and undo history.
        if (f.edit->text() != f.shown) f.edit->setText(f.shown);
    }
    if (!keep) m_typing = nullptr;
    m_busy = false;
}

// True for the field being typed in even when its text happens to equal what was last shown.
bool ParamPage::HoldsUserText(std::size_t index) const {
    const Field& f = m_fields[index];
    return f.edit == m_typing || f.edit->text() != f.shown;
}

void ParamPage::SelectFailedField() {
    if (!m_failed) return;
    m_failed->setFocus(Qt::OtherFocusReason);
    m_failed->selectAll();
}

// Changes just the target, not the text, and applies no grid limits. An int field at 5 with step 2
// goes down to 3.
void ParamPage::StepField(std::size_t index, int direction) {
    Field& f = m_fields[index];
    if (f.d) {
        *f.d += direction * f.step;
    } else {
        *f.i = StepInt(*f.i, direction * static_cast<int>(f.step));
    }
}

void ParamPage::ShowMessage(const QString& text) {
    // A held arrow must not go on repeating behind the message box.
    for (Field& f : m_fields) f.arrows->StopRepeat();
    const QString caption =
        m_caption.isEmpty() ? QGuiApplication::applicationDisplayName() : m_caption;
    // exec() runs its own event loop, so events still reach the page while the box is open;
    // ReadFields() holds m_busy throughout.
    QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Ok, window());
    box.exec();
}

// Up and Down in a field step it like its arrows. The typing ends when its
// field loses the focus within the dialog or takes Enter (which then goes on
// to the dialog's default button); a message box or another window takes the
// focus only for a while.
bool ParamPage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut && watched == m_typing) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            // Cleared first, so that within TypingFinished() the field no longer counts as being
            // typed in.
            m_typing = nullptr;
            TypingFinished();
        }
        return false;
    }
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (event->type() == QEvent::KeyPress && watched == m_typing &&
        (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        m_typing = nullptr;
        TypingFinished();
        return false;
    }
    if (key->key() != Qt::Key_Up && key->key() != Qt::Key_Down) return false;
    for (Field& f : m_fields) {
        if (f.edit != watched) continue;
        // Auto-repeated presses each step again, while the releases that come with them are
        // ignored; the real release ends the run.
        if (event->type() == QEvent::KeyPress) {
            f.arrows->KeyStep(key->key() == Qt::Key_Up ? 1 : -1);
        } else if (!key->isAutoRepeat()) {
            f.arrows->KeyEnd();
        }
        // Consumes the key, so the line edit does not act on it as well.
        return true;
    }
    return false;
}

}  // namespace aerostep
