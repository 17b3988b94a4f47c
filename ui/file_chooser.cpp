/*
 * Gets one file name, from the function in Chooser() when one is set, else from a Qt dialog run
 * modally. That function and the last folder are static state with no lock, so calls must stay on
 * one thread. A name from the replacement is returned directly and leaves the last folder as it
 * was.
 */
#include "ui/file_chooser.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>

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
    if (Chooser()) return Chooser()(parent, request);
    QFileDialog dialog(parent, request.title, LastFolder(), request.filter);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (request.save) dialog.setDefaultSuffix(request.suffix);
    QCheckBox* box = nullptr;
    if (request.checked) {
        // The program's own dialog: a system one takes no widgets.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
            box = new QCheckBox(request.check, &dialog);
            box->setChecked(*request.checked);
            grid->addWidget(box, grid->rowCount(), 0, 1, grid->columnCount());
        }
    }
    // A cancel leaves before the caller's flag and the last folder are written, so both keep their
    // values.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    if (box) *request.checked = box->isChecked();
    const QString path = dialog.selectedFiles().front();
    LastFolder() = QFileInfo(path).absolutePath();
    return path;
}

void SetFileChooser(FileChooser chooser) {
    Chooser() = std::move(chooser);
}

}  // namespace aerostep
