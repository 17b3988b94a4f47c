#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace aerostep {

// Shows a modal message box with an OK button, captioned with the
// application title. Interface thread only.
void AppMessageBox(QWidget* parent, const QString& text);

// Tests replace the box by a sink that records the texts; an empty sink
// restores the box.
void SetMessageSink(std::function<void(const QString&)> sink);

}  // namespace aerostep
