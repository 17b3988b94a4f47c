/*
 * Builds the message pane's texts, with and without a value.
 */
#include "ui/pointer_value.h"

#include "display/format_g.h"
#include "resources/strings.h"

namespace aerostep {

QString PointerValueText(int Jg, const MapPoint& p) {
    const QString letter = res::QuantityTitle(Jg).section(u' ', -1);
    const auto g = [](double v) { return QString::fromStdString(FormatG(v)); };
    // One arg() call fills all four markers in a single pass, so inserted text is never searched
    // for markers.
    return QStringLiteral("%1 = %2   x = %3   y = %4").arg(letter, g(p.value), g(p.x), g(p.y));
}

QString ReadyText() {
    return QStringLiteral("Ready");
}

}  // namespace aerostep
