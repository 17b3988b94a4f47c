#pragma once

#include <QString>
#include <QWidget>
#include <vector>

#include "dialogs/dialog_units.h"

class QGroupBox;
class QLabel;
class QLineEdit;

namespace aerostep {

class StepArrows;

// What the two pages of the parameters dialog share: edit fields, each with
// its step arrows, bound to one parameter through the page's working copy.
// A page reads its fields into the working copy and stores the copy whole, so
// that the solver never sees a value the page has not finished with.
//
// The field the user types into is the page's typing field until it loses the
// keyboard focus to another control of the dialog or takes Enter; then the
// page is told that the typing is finished.
class ParamPage : public QWidget {
    Q_OBJECT
  public:
    ParamPage(QSize sizeUnits, QWidget* parent);

    QLineEdit* Edit(int id) const;
    StepArrows* Arrows(int id) const;
    // Caption of the message about an unreadable field; when empty, the
    // application's display name.
    void SetMessageCaption(const QString& caption) { m_caption = caption; }

  protected:
    struct Field {
        QLineEdit* edit;
        StepArrows* arrows;
        double* d;      // the working value of a double field, else null
        int* i;         // the working value of an int field, else null
        double step;    // added per press of the upper arrow
        QString shown;  // the text the page last wrote into the field
    };

    // An edit field 40 x 14 units at (x, y) in units, right-aligned, with its
    // arrows 3 units to its right. Fields are read in the order they are added.
    void AddField(int x, int y, int editId, int spinId, double* d, int* i, double step);
    // A word-wrapped label at `units`, made taller when its text needs it.
    QLabel* AddLabel(const QString& text, QRect units);
    QGroupBox* AddGroup(const QString& title, QRect units);

    // The working copy from the parameters and back.
    virtual void LoadValues() = 0;
    virtual void StoreValues() = 0;
    // A press of the arrows of fields()[index]: +1 up, -1 down, 0 its end.
    virtual void Spin(std::size_t index, int direction) = 0;
    // The text of a field changed, not by the page itself.
    virtual void EditChanged() {}
    // The typing field lost the focus or took Enter.
    virtual void TypingFinished() {}

    // Reads the fields in order into the working copy. At the first that
    // cannot be read: the message, the focus and selection on that field, and
    // false; the later fields keep their working values. The field `typing`
    // may also hold the beginning of a number; it then keeps its working
    // value.
    bool ReadFields(const QLineEdit* typing = nullptr);
    // Sets every field but `keep` from the parameters in display form; a field
    // already showing that text is left alone. Without `keep` the typing ends.
    void RewriteFields(const QLineEdit* keep = nullptr);
    // The field being typed into, or null.
    QLineEdit* Typing() const { return m_typing; }
    // True when fields()[index] holds the user's text: it is the typing field,
    // or its text is not the one the page last wrote.
    bool HoldsUserText(std::size_t index) const;
    // Puts the focus on the field that failed the last reading, text selected.
    void SelectFailedField();
    void StepField(std::size_t index, int direction);

    const DialogUnits& Units() const { return m_units; }

  private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void ShowMessage(const QString& text);

    DialogUnits m_units;
    std::vector<Field> m_fields;
    QString m_caption;
    QLineEdit* m_failed = nullptr;
    QLineEdit* m_typing = nullptr;
    QLineEdit* m_edited = nullptr;  // the user changed its text; textChanged follows
    bool m_busy = false;            // the page is reading or writing its fields
};

}  // namespace aerostep
