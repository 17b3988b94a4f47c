#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QRect>
#include <QSize>

namespace aerostep {

// Dialog units of the dialog's font: a horizontal unit is a quarter of the
// average character width, a vertical unit an eighth of the line height. The
// dialog's layout is given in these units, so it scales with the font.
class DialogUnits {
  public:
    explicit DialogUnits(const QFont& font) {
        const QFontMetrics fm(font);
        const int alphabet = fm.horizontalAdvance(
            QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
        m_baseX = (alphabet / 26 + 1) / 2;
        m_baseY = fm.height();
    }

    int X(int units) const { return (units * m_baseX + 2) / 4; }
    int Y(int units) const { return (units * m_baseY + 4) / 8; }
    QSize Size(int w, int h) const { return QSize(X(w), Y(h)); }
    // The rectangle at (x, y) of size w x h, all in dialog units.
    QRect Rect(int x, int y, int w, int h) const {
        return QRect(X(x), Y(y), X(x + w) - X(x), Y(y + h) - Y(y));
    }

  private:
    int m_baseX = 0;
    int m_baseY = 0;
};

}  // namespace aerostep
