// The File menu's commands that take results out of the program and bring a
// run back: the run file, VTK and CSV, and the picture of the active window.
#include <QAction>
#include <QBuffer>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPixmap>
#include <QPointer>

#include "dialogs/sheet_dialog.h"
#include "display/figure_labels.h"
#include "io/csv_writer.h"
#include "io/io_text.h"
#include "io/run_file.h"
#include "io/vtk_writer.h"
#include "resources/resource_ids.h"
#include "resources/strings.h"
#include "solver/data.h"
#include "ui/file_chooser.h"
#include "ui/grid_memory_check.h"
#include "ui/main_frame.h"
#include "ui/message_box.h"
#include "ui/picture_box.h"
#include "ui/quantity_window.h"

namespace aerostep {

using namespace res;

namespace {

// The file name as the file system takes it, and as the messages show it.
std::string LocalPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}
std::string ShownPath(const QString& path) {
    return path.toStdString();
}

// The dialog of a command: its menu text without the ellipsis as the title.
FileRequest Request(int id, bool save, int filterId, const char* suffix) {
    QString title = CommandTooltip(id);
    title.remove(QChar(u'…'));
    return {save, title, LoadString(filterId), QString::fromLatin1(suffix), {}, nullptr};
}

}  // namespace

void CMainFrame::AddFileCommands(QMenu* file) {
    for (int id : {ID_FILE_SAVE_RUN, ID_FILE_OPEN_RUN, ID_FILE_EXPORT_VTK, ID_FILE_EXPORT_CSV,
                   ID_FILE_SAVE_PICTURE}) {
        QAction* a = file->addAction(CommandTooltip(id));
        a->setObjectName(QString::number(id));
        a->setStatusTip(CommandPrompt(id));
        connect(a, &QAction::triggered, this, [this, id] {
            switch (id) {
                case ID_FILE_SAVE_RUN:
                    return OnSaveRun();
                case ID_FILE_OPEN_RUN:
                    return OnOpenRun();
                case ID_FILE_SAVE_PICTURE:
                    return OnSavePicture();
                default:
                    return OnExport(id);
            }
        });
    }
#ifdef AEROSTEP_MOVIES
    AddMovieCommand(file);
#endif
    file->addSeparator();
}

std::unique_ptr<RunSnapshot> CMainFrame::CopyRun() {
    auto snapshot = std::make_unique<RunSnapshot>();
    if (m_solver)
        m_solver->HoldState([&] { TakeSnapshot(*m_state, *m_solver, *snapshot); });
    else
        TakeSnapshot(*m_state, 0.0, *snapshot);
    return snapshot;
}

void CMainFrame::OnSaveRun() {
    const QString path =
        ChooseFile(this, Request(ID_FILE_SAVE_RUN, true, IDS_RUN_FILE_FILTER, "aerorun"));
    if (path.isEmpty()) return;
    // The copy stops the run for its own length only; the file is written
    // while the run goes on.
    const std::unique_ptr<RunSnapshot> snapshot = CopyRun();
    const std::string error =
        io::WriteRunFile(LocalPath(path), *snapshot, io::Lang::Russian, ShownPath(path));
    if (!error.empty()) AppMessageBox(this, QString::fromStdString(error));
}

void CMainFrame::OnOpenRun() {
    const QString path =
        ChooseFile(this, Request(ID_FILE_OPEN_RUN, false, IDS_RUN_FILE_FILTER, "aerorun"));
    if (path.isEmpty() || !m_solver) return;
    // The whole file is read and checked before anything of the run changes.
    auto snapshot = std::make_unique<RunSnapshot>();
    const std::string error =
        io::ReadRunFile(LocalPath(path), *snapshot, io::Lang::Russian, ShownPath(path));
    if (!error.empty()) {
        AppMessageBox(this, QString::fromStdString(error));
        return;
    }
    // The arrays of the file's grid beyond those of the grid in force, against
    // the memory available, before any of them is allocated.
    const int Nx = snapshot->XMax - 3, Ny = snapshot->YMax - 3;
    const int threads = ThreadsFromEnvironment();  // as StartUp gave the solver
    const std::uint64_t need = DesktopGridBytes(Nx, Ny, threads),
                        held = DesktopGridBytes(m_state->XMax - 3, m_state->YMax - 3, threads);
    if (const std::string refusal =
            GridMemoryRefusal(Nx, Ny, need > held ? need - held : 0, MemoryAvailableNow(), true);
        !refusal.empty()) {
        AppMessageBox(this, QString::fromStdString(refusal));
        return;
    }
    // The solver pauses on the restored state; its pictures and caption are
    // drawn here while it keeps off the state, and Start continues the run.
    m_solver->LoadPaused([&] {
        RestoreSnapshot(*snapshot, *m_state, *m_solver);
        UpdateAllPictures();
        return true;
    });
    Command(ID_PAUSE)->setChecked(true);
    UpdateCaption();
    if (m_sheet) m_sheet->ParametersReplaced();
}

void CMainFrame::OnExport(int id) {
    const bool vtk = id == ID_FILE_EXPORT_VTK;
    const QString path = ChooseFile(this, vtk ? Request(id, true, IDS_VTK_FILE_FILTER, "vti")
                                              : Request(id, true, IDS_CSV_FILE_FILTER, "csv"));
    if (path.isEmpty()) return;
    const std::unique_ptr<RunSnapshot> snapshot = CopyRun();
    const std::string error = vtk ? io::WriteVtkFile(LocalPath(path), *snapshot, io::Lang::Russian,
                                                     ShownPath(path), m_view.m_schlierenK)
                                  : io::WriteCsvFile(LocalPath(path), *snapshot, io::Lang::Russian,
                                                     ShownPath(path), m_view.m_schlierenK);
    if (!error.empty()) AppMessageBox(this, QString::fromStdString(error));
}

void CMainFrame::OnSavePicture() {
    // The active window, or the one that was active while the menu had the
    // focus; it may go while the file dialog is open.
    const QPointer<QuantityWindow> window =
        qobject_cast<QuantityWindow*>(m_mdi->currentSubWindow());
    if (!window || !window->widget()) {
        AppMessageBox(this, LoadString(IDS_NO_ACTIVE_PICTURE));
        return;
    }
    // Labelled unless the user unticks it in the dialog.
    bool labelled = true;
    FileRequest request = Request(ID_FILE_SAVE_PICTURE, true, IDS_PNG_FILE_FILTER, "png");
    request.check = QString::fromUtf8("С подписями");
    request.checked = &labelled;
    const QString path = ChooseFile(this, request);
    if (path.isEmpty()) return;
    if (!window || !window->widget()) {
        AppMessageBox(this, LoadString(IDS_NO_ACTIVE_PICTURE));
        return;
    }
    // The pictures as they stand on the screen, in device pixels: the client
    // area, or the part of it that its picture boxes cover (a stereogram's
    // two panes without the scroll bar).
    QWidget* client = window->widget();
    QRect area;
    if (!qobject_cast<PictureBox*>(client))
        for (const PictureBox* box : client->findChildren<PictureBox*>())
            area |= QRect(box->mapTo(client, QPoint(0, 0)), box->size());
    if (area.isEmpty()) area = client->rect();
    // The colours of the window's own colour map.
    ColorMapId map = ColorMapId::Design;
    if (const auto* box = qobject_cast<PictureBox*>(client))
        map = box->ColorMap();
    else if (const auto boxes = client->findChildren<PictureBox*>(); !boxes.empty())
        map = boxes.front()->ColorMap();
    // A labelled figure of the current data, as large as the picture shown.
    const qreal ratio = client->devicePixelRatioF();
    const QImage picture =
        labelled ? DrawLabelledFigure(
                       *m_display->Snapshot(), m_display->Scale(map), window->Jg(), window->Kind(),
                       qRound(area.width() * ratio), qRound(area.height() * ratio), m_view.Load(),
                       {QuantityTitle(window->Jg()), PresentationName(window->Kind())})
                 : client->grab(area).toImage();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    std::string error;
    if (!picture.save(&buffer, "PNG"))
        error = io::WriteError(io::Lang::Russian, ShownPath(path),
                               LoadString(IDS_PICTURE_NOT_ENCODED).toStdString());
    else
        error = io::WriteWholeFile(LocalPath(path), bytes.toStdString(), io::Lang::Russian,
                                   ShownPath(path));
    if (!error.empty()) AppMessageBox(this, QString::fromStdString(error));
}

}  // namespace aerostep
