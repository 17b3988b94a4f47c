/*
 * Sends message texts either to a modal box or to a replaceable sink held in one function-local
 * static, tested on each call.
 */
#include "ui/message_box.h"

#include <QMessageBox>

#include "resources/strings.h"

namespace aerostep {
namespace {
std::function<void(const QString&)>& Sink() {
    static std::function<void(const QString&)> sink;
    return sink;
}
}  // namespace

void AppMessageBox(QWidget* parent, const QString& text) {
    // An empty std::function tests false, so the box is the default.
    if (Sink()) {
        Sink()(text);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, res::AppTitle(), text, QMessageBox::Ok, parent);
    box.exec();
}

void SetMessageSink(std::function<void(const QString&)> sink) {
    Sink() = std::move(sink);
}

}  // namespace aerostep
