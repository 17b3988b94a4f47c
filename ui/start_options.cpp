#include "ui/start_options.h"

namespace aerostep {

StartOptions ParseStartOptions(const QStringList& args) {
    StartOptions o;
    for (qsizetype k = 1; k < args.size(); ++k) {
        const QString& a = args[k];
        if (a == QLatin1String("--refine")) {
            if (k + 1 >= args.size()) {
                o.error = "--refine needs a factor";
                return o;
            }
            const QString v = args[++k];
            bool ok = false;
            const int K = v.toInt(&ok);
            if (!ok || K < 1 || K > 16) {
                o.error = "--refine '" + v.left(60).toStdString() + "': a whole number 1 ... 16";
                return o;
            }
            o.refine = K;
        }
    }
    return o;
}

}  // namespace aerostep
