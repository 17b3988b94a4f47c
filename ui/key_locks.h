#pragma once

#include <QObject>
#include <optional>

class QLabel;
class QStatusBar;

namespace aerostep {

// State of the three lock keys as the platform reports it.
struct KeyLocks {
    bool caps = false;
    bool num = false;
    bool scroll = false;
};

// Asks the platform for the lock states: on X11 through the keyboard
// extension of the X library (loaded at run time); nothing elsewhere.
std::optional<KeyLocks> QueryKeyLocks();

// The "CAP", "NUM" and "SCRL" panes of the status bar: each shows its text
// while its lock is on and stays blank otherwise (also where the platform
// reports nothing).
class KeyLockIndicators : public QObject {
    Q_OBJECT
  public:
    explicit KeyLockIndicators(QStatusBar* bar);

    // Shows the given states.
    void Show(const KeyLocks& locks);

  protected:
    void timerEvent(QTimerEvent* e) override;

  private:
    void Poll();
    QLabel* m_caps;
    QLabel* m_num;
    QLabel* m_scroll;
};

}  // namespace aerostep
