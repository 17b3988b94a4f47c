#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace aerostep {

// What a file command asks the user for.
struct FileRequest {
    bool save = false;  // a file to write (else an existing one to read)
    QString title;      // caption of the dialog
    QString filter;     // name filters, ";;" between them
    QString suffix;     // added to a name typed without one (save only)
    // A check box under the file list, when `checked` is set: its text, and
    // its state, shown at the start and taken back when a file is chosen.
    QString check;
    bool* checked = nullptr;
};

// Asks for a file with the file dialog, starting in the folder of the last
// file chosen; empty when the user cancels. Interface thread only.
QString ChooseFile(QWidget* parent, const FileRequest& request);

// Tests answer the dialog themselves: a chooser replaces it until an empty
// one restores it.
using FileChooser = std::function<QString(QWidget* parent, const FileRequest& request)>;
void SetFileChooser(FileChooser chooser);

}  // namespace aerostep
