/*
 * Runs several schemes in one engine and shows them in panes, with profile plots in windows of
 * their own. An instant goes from the engine's callback into a pooled snapshot, then through the
 * drawing thread to the pane images, and a queued update makes the widgets paint them. Toolbar
 * choices and pane resizes skip the snapshot step and redraw the current one at once. Since two
 * threads may draw at the same time, each has its own scratch buffers, and numbered tickets keep
 * an older result from replacing a newer one. The destructor stops the engine first and the
 * drawing thread second.
 */
#include "ui/comparison_window.h"

#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QToolBar>
#include <QVBoxLayout>

#include "display/raster.h"
#include "platform/cpu_state.h"
#include "resources/strings.h"
#include "ui/window_layout.h"

namespace aerostep {

namespace {

// A scheme's position here is its index throughout: SchemeFailed looks its name up by it, and the
// pair box builds its codes from it.
const std::vector<int> kSchemes = {Godunov, Harten, LaxWendroff};

}  // namespace

// One pane: paints the image last handed over (drawn at the pane's device
// pixel ratio, so one image pixel a device pixel), reports its size and
// ratio.
class ComparisonWindow::Pane : public QWidget {
  public:
    Pane(ComparisonWindow* window, int index) : QWidget(window), m_window(window), m_index(index) {
        setMinimumSize(240, 140);
        // Qt does not erase the background of an opaque widget, so paintEvent has to cover the
        // whole rectangle. Its white fill does that even when the image is null or smaller than
        // the pane.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        const QImage image = m_window->PaneImage(m_index);
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        if (!image.isNull()) p.drawImage(0, 0, image);
    }
    void resizeEvent(QResizeEvent* e) override {
        m_window->PaneResized(m_index, e->size(), devicePixelRatioF());
    }
    bool event(QEvent* e) override {
        const bool handled = QWidget::event(e);
        // Moved to a screen of another pixel ratio: drawn anew at that one.
        if (e->type() == QEvent::ScreenChangeInternal)
            m_window->PaneResized(m_index, size(), devicePixelRatioF());
        return handled;
    }

  private:
    ComparisonWindow* m_window;
    int m_index;
};

// A profile of the comparison: one plot, a line per scheme, drawn on the
// interface thread from the last snapshot whenever it paints.
class ComparisonWindow::ProfileWindow : public QWidget {
  public:
    // Qt::Window makes this a top-level window although it has a parent. The parent still deletes
    // it, so m_owner stays usable for as long as it can paint.
    ProfileWindow(ComparisonWindow* owner, LineAxis axis, double at, int Jg)
        : QWidget(owner, Qt::Window), m_owner(owner), m_axis(axis), m_at(at), m_Jg(Jg) {
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowTitle(QString::fromUtf8("Сравнение схем: ") + res::QuantityTitle(Jg));
        resize(760, 420);
    }
    // At the window's device pixel ratio.
    QImage Picture() const {
        QImage picture;
        // The shared pointer keeps the snapshot from being refilled while it is drawn. Before the
        // first snapshot the picture stays null and the window paints white.
        if (const auto s = m_owner->CurrentSnapshot()) {
            const double ratio = devicePixelRatioF();
            // At ratio 1.5 a window of 760 by 420 gets an image of 1140 by 630 pixels, which
            // paints at 760 by 420 again because it carries the ratio.
            picture = QImage(raster::Scaled(width(), ratio), raster::Scaled(height(), ratio),
                             QImage::Format_RGB32);
            picture.setDevicePixelRatio(ratio);
            DrawProfilesPane(picture, *s, m_axis, m_at, m_Jg, res::QuantityTitle(m_Jg), width(),
                             height());
        }
        return picture;
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        const QImage picture = Picture();
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        if (!picture.isNull()) p.drawImage(0, 0, picture);
    }

  private:
    ComparisonWindow* m_owner;
    LineAxis m_axis;
    double m_at;
    int m_Jg;
};

ComparisonWindow::ComparisonWindow(const FlowParams& params, QWidget* parent)
    : QWidget(parent, Qt::Window),
      m_drawerNodes(std::make_unique<NodePlane>()),
      m_hereNodes(std::make_unique<NodePlane>()),
      m_drawerDifference(std::make_unique<DifferenceField>()),
      m_hereDifference(std::make_unique<DifferenceField>()) {
    setWindowTitle(QString::fromUtf8("Сравнение схем"));
    setAttribute(Qt::WA_DeleteOnClose);
    BuildColorScale(m_scale);

    // The toolbar row.
    auto* bar = new QToolBar(this);
    m_start = bar->addAction(QString::fromUtf8("Пуск"));
    m_start->setStatusTip(QString::fromUtf8("Начать или продолжить расчет всех схем"));
    m_pause = bar->addAction(QString::fromUtf8("Пауза"));
    m_pause->setStatusTip(QString::fromUtf8("Остановить все схемы в ближайший момент вывода"));
    m_reset = bar->addAction(QString::fromUtf8("Сброс"));
    m_reset->setStatusTip(QString::fromUtf8("Установка начального состояния расчета всех схем"));
    bar->addSeparator();
    bar->addWidget(new QLabel(QString::fromUtf8(" Величина: "), bar));
    m_quantity = new QComboBox(bar);
    for (int Jg = 0; Jg < kQuantityCount; ++Jg) m_quantity->addItem(res::QuantityTitle(Jg));
    bar->addWidget(m_quantity);
    bar->addSeparator();
    auto* kinds = new QActionGroup(bar);
    m_isolines = bar->addAction(QString::fromUtf8("Изолинии"));
    m_surface = bar->addAction(QString::fromUtf8("Поверхность"));
    for (QAction* a : {m_isolines, m_surface}) {
        a->setCheckable(true);
        kinds->addAction(a);
    }
    m_isolines->setChecked(true);
    bar->addSeparator();
    bar->addWidget(new QLabel(QString::fromUtf8(" Разность: "), bar));
    m_pair = new QComboBox(bar);
    // Each unordered pair appears once: (0,1), (0,2), (1,2). The item's data packs both indices
    // into one number, which can be unpacked only while b is below kMaxCompared.
    for (int a = 0; a < static_cast<int>(kSchemes.size()); ++a)
        for (int b = a + 1; b < static_cast<int>(kSchemes.size()); ++b)
            m_pair->addItem(QString::fromUtf8(MethodName(kSchemes[a])) + QString::fromUtf8(" − ") +
                                QString::fromUtf8(MethodName(kSchemes[b])),
                            a * kMaxCompared + b);
    bar->addWidget(m_pair);
    bar->addSeparator();
    m_profileX = bar->addAction(QString::fromUtf8("Профиль по x…"));
    m_profileX->setStatusTip(QString::fromUtf8("Профиль всех схем вдоль x на одном графике"));
    m_profileY = bar->addAction(QString::fromUtf8("Профиль по y…"));
    m_profileY->setStatusTip(QString::fromUtf8("Профиль всех схем вдоль y на одном графике"));

    auto* grid = new QGridLayout;
    grid->setSpacing(4);
    for (int k = 0; k < kPanes; ++k) {
        m_panes[k] = new Pane(this, k);
        // Two panes a row: 0 and 1 on top, 2 and 3 below.
        grid->addWidget(m_panes[k], k / 2, k % 2);
    }
    m_message = new QLabel(this);
    m_message->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(bar);
    layout->addLayout(grid, 1);
    layout->addWidget(m_message);

    // ComparisonLink is a private base, so the conversion has to happen inside this class;
    // make_unique could not do it from a plain *this.
    ComparisonLink& link = *this;
    m_comparison = std::make_unique<Comparison>(params, kSchemes, link);
    m_comparison->SetThreads(0);

    connect(m_start, &QAction::triggered, this, [this] { m_comparison->Start(); });
    connect(m_pause, &QAction::triggered, this, [this] { m_comparison->Pause(); });
    connect(m_reset, &QAction::triggered, this, [this] {
        {
            // Solver threads append to this list, hence the lock. It is emptied before Reset, so
            // failures of the new run start a fresh list.
            std::lock_guard lock(m_mutex);
            m_failures.clear();
        }
        m_message->clear();
        m_comparison->Reset();
    });
    // The boxes are connected only after they are filled, because adding the first item changes
    // the current index and would already call for a redraw.
    connect(m_quantity, &QComboBox::currentIndexChanged, this, [this](int Jg) {
        {
            // The inner block releases the mutex before RedrawHere, which locks it again;
            // std::mutex is not recursive, so holding it would deadlock. The other choices below
            // do the same.
            std::lock_guard lock(m_mutex);
            m_Jg = Jg;
        }
        RedrawHere();
    });
    connect(kinds, &QActionGroup::triggered, this, [this](QAction* a) {
        {
            std::lock_guard lock(m_mutex);
            m_kind = a == m_surface ? Surface : Isolines;
        }
        RedrawHere();
    });
    connect(m_pair, &QComboBox::currentIndexChanged, this, [this](int index) {
        const int code = m_pair->itemData(index).toInt();
        {
            std::lock_guard lock(m_mutex);
            // Undoes the packing of the pair box: the code for schemes 1 and 2 is kMaxCompared +
            // 2, which gives 1 by division and 2 as the remainder.
            m_pairA = code / kMaxCompared, m_pairB = code % kMaxCompared;
        }
        RedrawHere();
    });
    // A profile: the coordinate of its line, within the channel.
    const auto askProfile = [this, Lx = params.Lx.load(), Ly = params.Ly.load()](LineAxis axis) {
        const bool row = axis == LineAxis::Row;
        bool ok = false;
        const double at =
            QInputDialog::getDouble(this, windowTitle(),
                                    row ? QString::fromUtf8("Профиль по x при y =")
                                        : QString::fromUtf8("Профиль по y при x ="),
                                    row ? Ly / 2 : Lx / 2, 0.0, row ? Ly : Lx, 5, &ok);
        if (ok) OpenProfile(axis, at)->show();
    };
    connect(m_profileX, &QAction::triggered, this, [askProfile] { askProfile(LineAxis::Row); });
    connect(m_profileY, &QAction::triggered, this, [askProfile] { askProfile(LineAxis::Column); });
    resize(1400, 760);
    // Started once the colour scale and the panes exist, since DrawPanes reads both without the
    // mutex.
    m_drawer = std::thread([this] { DrawerLoop(); });
    // The threads start paused: the initial state is drawn, Start runs them.
    m_comparison->Resume();
}

// A quantity out of range falls back to the one selected in the toolbar. The window is returned
// hidden, so the caller shows it. It deletes itself on closing, so a pointer kept longer needs a
// QPointer.
QWidget* ComparisonWindow::OpenProfile(LineAxis axis, double at, int Jg) {
    if (Jg < 0 || Jg >= kQuantityCount) Jg = m_quantity->currentIndex();
    auto* w = new ProfileWindow(this, axis, at, Jg);
    // On the screen, in the space the program's other windows leave free.
    if (const QScreen* screen = this->screen()) {
        std::vector<QRect> taken;
        for (const QWidget* top : QApplication::topLevelWidgets())
            if (top != w && top->isVisible() && !top->isMinimized())
                taken.push_back(top->frameGeometry());
        for (const QPointer<QWidget>& p : m_profiles)
            if (p && p->isVisible()) {
                // The last one opened goes last.
                std::erase(taken, p->frameGeometry());
                taken.push_back(p->frameGeometry());
            }
        const QRect area = screen->availableGeometry();
        // Its frame, not yet there, as wide as this window's.
        const QSize frame = w->size() + frameGeometry().size() - size();
        w->move(FreePlace(frame, area, taken, area.topLeft()).topLeft());
    }
    // Closed profiles have left null pointers behind; dropping them at each opening keeps the list
    // from growing.
    std::erase_if(m_profiles, [](const QPointer<QWidget>& p) { return p.isNull(); });
    m_profiles.emplace_back(w);
    return w;
}

QImage ComparisonWindow::ProfileImage(QWidget* profile) const {
    // Null or a widget of another class gives a null image.
    const auto* w = dynamic_cast<const ProfileWindow*>(profile);
    return w ? w->Picture() : QImage();
}

std::shared_ptr<const ComparisonSnapshot> ComparisonWindow::CurrentSnapshot() const {
    std::lock_guard lock(m_mutex);
    return m_current;
}

// Only schedules the repaints; each profile fetches the snapshot that is current when it paints.
void ComparisonWindow::UpdateProfiles() {
    for (const QPointer<QWidget>& w : m_profiles)
        if (w) w->update();
}

ComparisonWindow::~ComparisonWindow() {
    m_comparison->Shutdown();  // no snapshot comes any more
    {
        // Setting the flag under the mutex means the drawing thread cannot miss the wake-up
        // between testing its condition and going to sleep. The join must come before the members
        // it uses are destroyed.
        std::lock_guard lock(m_mutex);
        m_drawQuit = true;
    }
    m_drawWake.notify_all();
    m_drawer.join();
}

void ComparisonWindow::DrawerLoop() {
    ClearUpperVectorState();  // as every drawing thread of the program
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_drawWake.wait(lock, [this] { return m_drawPending || m_drawQuit; });
        if (m_drawQuit) return;
        // Cleared before the lock is released, so a snapshot that arrives during the drawing sets
        // it again and causes another pass. Several arriving in that time cost one pass, which
        // draws the newest.
        m_drawPending = false;
        lock.unlock();
        DrawPanes(*m_drawerNodes, *m_drawerDifference);
        lock.lock();
    }
}

QImage ComparisonWindow::PaneImage(int pane) const {
    std::lock_guard lock(m_mutex);
    return pane >= 0 && pane < kPanes ? m_images[pane] : QImage();
}

QWidget* ComparisonWindow::PaneWidget(int pane) const {
    return pane >= 0 && pane < kPanes ? m_panes[pane] : nullptr;
}

ComparisonWindow::Shown ComparisonWindow::LastShown() const {
    std::lock_guard lock(m_mutex);
    return m_shown;
}

QString ComparisonWindow::MessageText() const {
    return m_message->text();
}

void ComparisonWindow::PaneResized(int pane, QSize size, double ratio) {
    {
        std::lock_guard lock(m_mutex);
        // Without a change there is no redraw, so a repeated report of the same size costs
        // nothing.
        if (m_sizes[pane] == size && m_ratios[pane] == ratio) return;
        m_sizes[pane] = size;
        m_ratios[pane] = ratio;
    }
    RedrawHere();
}

void ComparisonWindow::UpdateAllPictures(const Comparison& c) {
    // A snapshot that no drawing holds and that is not the current one,
    // filled while the states hold still; the drawing thread draws it.
    std::unique_ptr<ComparisonSnapshot> snapshot = m_snapshots.Take();
    TakeSnapshot(c, *snapshot);
    std::shared_ptr<const ComparisonSnapshot> previous = m_snapshots.Publish(std::move(snapshot));
    {
        std::lock_guard lock(m_mutex);
        // After the swap `previous` holds the former current snapshot, which is then let go
        // outside the mutex.
        m_current.swap(previous);
        m_drawPending = true;
    }
    previous.reset();  // handed back here, if no drawing holds it
    m_drawWake.notify_one();
}

// Works in three steps: copies the inputs under the lock, draws without it, then hands the images
// over under it again. Both threads can be in here at once, which is why the scratch comes from
// the caller.
void ComparisonWindow::DrawPanes(NodePlane& nodes, DifferenceField& difference) {
    std::shared_ptr<const ComparisonSnapshot> s;
    std::array<QSize, kPanes> sizes;
    std::array<double, kPanes> ratios;
    ViewKind kind;
    int Jg, a, b;
    std::uint64_t ticket;
    {
        std::lock_guard lock(m_mutex);
        if (!m_current) return;
        s = m_current;
        sizes = m_sizes;
        ratios = m_ratios;
        kind = m_kind, Jg = m_Jg, a = m_pairA, b = m_pairB;
        // Taken under the same lock as the snapshot and the choices, so a higher ticket never
        // stands for older inputs.
        ticket = ++m_tickets;
    }
    // Each pane in its device pixels: its size times its ratio; the image
    // carries the ratio, so that it is painted at the pane's size.
    std::array<QImage, kPanes> images;
    const auto deviceSize = [&](int pane) {
        return QSize(raster::Scaled(sizes[pane].width(), ratios[pane]),
                     raster::Scaled(sizes[pane].height(), ratios[pane]));
    };
    for (int k = 0; k < s->count; ++k)
        if (!sizes[k].isEmpty()) {
            const QSize size = deviceSize(k);
            DrawSchemePane(images[k], *s, k, kind, Jg, size.width(), size.height(), m_scale, nodes,
                           ratios[k]);
        }
    // The difference always goes to the last pane, even when the snapshot holds fewer schemes than
    // there are panes for.
    const int d = kPanes - 1;
    if (!sizes[d].isEmpty()) {
        const QSize size = deviceSize(d);
        DrawDifferencePane(images[d], *s, a, b, Jg, size.width(), size.height(), difference,
                           ratios[d]);
    }
    for (int pane = 0; pane < kPanes; ++pane)
        if (!images[pane].isNull()) images[pane].setDevicePixelRatio(ratios[pane]);
    {
        std::lock_guard lock(m_mutex);
        // If the drawing thread took ticket 7 and the interface thread took 8 and finished first,
        // the images of 7 are dropped here, without a repaint.
        if (ticket < m_shownTicket) return;  // a later drawing is shown already
        m_shownTicket = ticket;
        m_images = images;
        m_shown.count = s->count;
        m_shown.Jt = s->Jt, m_shown.OutIndex = s->OutIndex, m_shown.failed = s->failed;
    }
    // By name, as the main frame's calls from other threads.
    for (Pane* pane : m_panes) QMetaObject::invokeMethod(pane, "update");
    QMetaObject::invokeMethod(this, "UpdateProfiles");
}

void ComparisonWindow::RedrawHere() {
    DrawPanes(*m_hereNodes, *m_hereDifference);
}

// Called on a solver thread, so the label is not touched directly: the text is passed to its
// setText through the event loop. As setText replaces what was there, the whole list is joined
// anew each time.
void ComparisonWindow::SchemeFailed(int index, const std::string& text) {
    QString all;
    {
        std::lock_guard lock(m_mutex);
        m_failures.push_back(std::string(MethodName(kSchemes[index])) + ": " + text);
        for (const std::string& f : m_failures) all += QString::fromStdString(f) + "\n";
    }
    QMetaObject::invokeMethod(m_message, "setText", Q_ARG(QString, all.trimmed()));
}

// Nothing to update here: the window neither enables nor disables its actions as the run starts
// and stops.
void ComparisonWindow::AllStopped() {}

}  // namespace aerostep
