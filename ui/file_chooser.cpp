/*
 * Asks for a path through a replaceable chooser or, when none is set, a file dialog that remembers
 * the last folder for both opening and saving.
 */
#include "ui/file_chooser.h"

#include <QFileDialog>
#include <QFileInfo>

namespace aerostep {
namespace {
FileChooser& Chooser() {
    static FileChooser chooser;
    return chooser;
}
QString& LastFolder() {
    static QString folder;
    return folder;
}
}  // namespace

QString ChooseFile(QWidget* parent, const FileRequest& request) {
    // An installed chooser answers alone: the remembered folder is neither used nor changed.
    if (Chooser()) return Chooser()(parent, request);
    QFileDialog dialog(parent, request.title, LastFolder(), request.filter);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (request.save) dialog.setDefaultSuffix(request.suffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    const QString path = dialog.selectedFiles().front();
    // Reached only after a choice, so cancelling keeps the earlier folder.
    LastFolder() = QFileInfo(path).absolutePath();
    return path;
}

void SetFileChooser(FileChooser chooser) {
    Chooser() = std::move(chooser);
}

}  // namespace aerostep
