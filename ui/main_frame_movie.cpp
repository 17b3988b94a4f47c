// The File menu's "Записать видео…": the active window, or every window as
// it stands in the area, recorded at every picture update until stopped.
#include <QAction>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>

#include "ui/file_chooser.h"
#include "ui/main_frame.h"
#include "ui/message_box.h"
#include "ui/movie_recording.h"
#include "ui/picture_box.h"
#include "ui/quantity_window.h"

namespace aerostep {

namespace {

// Puts one menu action in charge of a movie: the first trigger starts a recording and the next one
// stops it. Starting asks for a file, gathers the picture boxes of one window or of the whole area
// with their places in the frame, and hands them to m_movie. Whether a recording runs is asked of
// m_movie each time, and the action's caption is changed to match only after a successful start or
// a stop.
const char* const kRecord = "Записать видео…";
const char* const kStop = "Остановить запись видео";

}  // namespace

void CMainFrame::AddMovieCommand(QMenu* file) {
    m_movieAction = file->addAction(QString::fromUtf8(kRecord));
    m_movieAction->setObjectName(QStringLiteral("recordMovie"));
    m_movieAction->setStatusTip(QString::fromUtf8(
        "Запись активного окна или всех окон в видеофайл в каждый момент вывода"));
    // The lambda drops the checked flag that triggered carries; with this as context the
    // connection ends with the frame.
    connect(m_movieAction, &QAction::triggered, this, [this] { OnRecordMovie(); });
}

void CMainFrame::OnRecordMovie() {
    if (m_movie && m_movie->Recording()) return StopMovie();
    QMdiSubWindow* active = m_mdi->currentSubWindow();
    bool all = false;
    // The chooser gets the address of all, so the check box answer comes back through it; it must
    // be read only after ChooseFile returns.
    FileRequest request{true,
                        QString::fromUtf8("Записать видео"),
                        QString::fromUtf8("Видео (*.mp4 *.webm *.gif *.mkv)"),
                        QStringLiteral("mp4"),
                        QString::fromUtf8("Все окна в одном кадре"),
                        &all};
    const QString path = ChooseFile(this, request);
    if (path.isEmpty()) return;

    // The picture boxes to record and where they go, in device pixels: every
    // window's as they stand in the area, or the active window's client.
    QWidget* frameArea = m_mdi->viewport();
    if (!all) {
        // The window was noted before the file was chosen and may have closed since, so its
        // pointer is looked up in the list before anything dereferences it.
        if (!active || !m_mdi->subWindowList().contains(active) || !active->widget()) {
            AppMessageBox(this, QString::fromUtf8("Нет активного окна для записи."));
            return;
        }
        frameArea = active->widget();
    }
    // One ratio serves the whole frame; Capture rescales a picture drawn at another one.
    const qreal ratio = frameArea->devicePixelRatioF();
    std::vector<MovieRecording::Piece> pieces;
    QRect covered;
    for (QMdiSubWindow* w : m_mdi->subWindowList(QMdiArea::CreationOrder)) {
        if (!all && w != active) continue;
        if (!w->isVisible() || w->isMinimized() || !w->widget()) continue;
        for (PictureBox* box : w->widget()->findChildren<PictureBox*>()) {
            const QPoint at = box->mapTo(frameArea, QPoint(0, 0));
            covered |= QRect(at, box->size());
            pieces.push_back({box->Slot(), at});
        }
        // findChildren searches only below the widget, so a client that is itself a picture box,
        // as in a plot window, has to be added here.
        if (auto* box = qobject_cast<PictureBox*>(w->widget())) {
            const QPoint at = box->mapTo(frameArea, QPoint(0, 0));
            covered |= QRect(at, box->size());
            pieces.push_back({box->Slot(), at});
        }
    }
    if (pieces.empty()) {
        AppMessageBox(this, QString::fromUtf8("Нет окон с рисунками для записи."));
        return;
    }
    // One window: its pictures alone, from the top left of what they cover.
    const QRect area = all ? frameArea->rect() : covered;
    // Places and size go from window units to device pixels. Two 200 x 300 boxes at (10, 20) and
    // (210, 20) cover 400 x 300; at ratio 1.5 they land at (0, 0) and (300, 0) in a 600 x 450
    // frame. With all windows the area starts at (0, 0), so the shift changes nothing.
    for (MovieRecording::Piece& p : pieces) {
        p.at = (p.at - area.topLeft()) * ratio;
        p.ratio = ratio;
    }
    const QSize size = area.size() * ratio;
    const std::string error =
        m_movie->Start(QFile::encodeName(path).toStdString(), size, std::move(pieces), *m_display);
    if (!error.empty()) {
        // The two-argument arg fills both places in one pass, so a "%2" inside the path is left
        // alone.
        AppMessageBox(this, QString::fromUtf8("Видео %1 не записано: %2.")
                                .arg(path, QString::fromStdString(error)));
        return;
    }
    m_movie->Capture();  // the pictures as they stand now
    m_movieAction->setText(QString::fromUtf8(kStop));
}

// Does nothing when no recording runs. A failure text given by the caller forces the message even
// if Finish reports no error; with neither, the stop is silent.
void CMainFrame::StopMovie(const QString& failure) {
    if (!m_movie || !m_movie->Recording()) return;
    const QString path = QFile::decodeName(QByteArray::fromStdString(m_movie->Path()));
    const std::string error = m_movie->Finish();
    m_movieAction->setText(QString::fromUtf8(kRecord));
    if (!failure.isEmpty() || !error.empty())
        AppMessageBox(this, (failure.isEmpty() ? QString() : failure + QStringLiteral(" ")) +
                                QString::fromUtf8("Видео %1 не записано%2; прежний файл с "
                                                  "этим именем не изменён.")
                                    .arg(path, error.empty() ? QString()
                                                             : QStringLiteral(": ") +
                                                                   QString::fromStdString(error)));
}

}  // namespace aerostep
