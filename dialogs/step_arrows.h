#pragma once

#include <QTimer>
#include <QWidget>

class QToolButton;

namespace aerostep {

// A pair of arrows beside an edit field that holds no value of its own: each
// press of the upper arrow asks for one step up, of the lower arrow one step
// down. Holding an arrow repeats at the style's spin-box rate; with the focus
// on the arrows the Up and Down keys do the same.
class StepArrows : public QWidget {
    Q_OBJECT
  public:
    explicit StepArrows(QWidget* parent = nullptr);

    QToolButton* UpButton() const { return m_up; }
    QToolButton* DownButton() const { return m_down; }

    // One step from the keyboard (+1 up, -1 down), as from a press of an arrow.
    void KeyStep(int direction) { emit Stepped(direction); }
    // The end of a keyboard press.
    void KeyEnd() { emit Stepped(0); }
    // Ends a held press without its end notification, e.g. before a message
    // box takes the mouse away.
    void StopRepeat();

  signals:
    // +1 for a step up, -1 for a step down, 0 at the end of a press.
    void Stepped(int direction);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    void Press(int direction);
    void Release();
    void Repeat();

    QToolButton* m_up;
    QToolButton* m_down;
    QTimer m_repeat;
    int m_held = 0;  // direction of the arrow held down, 0 when none
};

}  // namespace aerostep
