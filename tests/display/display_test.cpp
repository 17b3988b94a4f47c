#include "display/display.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "display/stereo.h"
#include "display_fixture.h"

namespace aerostep::testing {
namespace {

// A window as the display sees it: one picture (two for a stereogram, right
// pane first), each with its slot, at a fixed client size.
class TestWindow : public PictureTarget {
  public:
    struct Pane {
        int W, H, angleOffset;
        QPoint centre;
    };
    TestWindow(ViewKind kind, int Jg, std::vector<Pane> panes, ViewSettings view = {})
        : m_kind(kind), m_Jg(Jg), m_panes(std::move(panes)), m_view(view) {
        for (std::size_t k = 0; k < m_panes.size(); ++k) {
            auto slot = std::make_shared<PictureSlot>();
            slot->repaint = [this] { ++repaints; };
            pictureSlots.push_back(slot);
        }
    }
    void RequestPictures(std::vector<PictureRequest>& out) override {
        if (onRequest) onRequest();
        for (std::size_t k = 0; k < m_panes.size(); ++k) {
            PictureRequest r;
            r.slot = pictureSlots[k];
            r.kind = m_kind;
            r.Jg = m_Jg;
            r.W = m_panes[k].W;
            r.H = m_panes[k].H;
            r.angleOffset = m_panes[k].angleOffset;
            r.view = m_view;
            r.view.centre = m_panes[k].centre;
            out.push_back(r);
        }
    }
    // The pictures shown, each cut to the area its drawing covered.
    std::vector<QImage> Shown() const {
        std::vector<QImage> shown;
        for (const auto& s : pictureSlots) shown.push_back(s->front.copy(0, 0, s->W, s->H));
        return shown;
    }

    std::vector<std::shared_ptr<PictureSlot>> pictureSlots;
    std::function<void()> onRequest;
    int repaints = 0;

  private:
    ViewKind m_kind;
    int m_Jg;
    std::vector<Pane> m_panes;
    ViewSettings m_view;
};

// UpdateAllPictures: fields and ranges, the caption (outside the lock), then
// the windows asked for their pictures under the lock, per quantity the
// isoline map, the surface and the stereogram, skipping pictures that are
// not open; every picture is handed over and its repaint asked for.
TEST(Display, UpdateAllPicturesOrder) {
    auto state = std::make_unique<FlowState>();
    state->Reinitialise();
    Display display;
    std::vector<std::string> log;
    const auto logged = [&](TestWindow& w, const std::string& name) {
        w.onRequest = [&display, &log, name] {
            bool lockedElsewhere = false;
            std::thread([&] {
                std::unique_lock lock(display.Lock(), std::try_to_lock);
                lockedElsewhere = !lock.owns_lock();
            }).join();
            log.push_back(name + (lockedElsewhere ? "" : " (unlocked)"));
        };
    };
    const std::vector<TestWindow::Pane> one = {{200, 100, 0, {100, 50}}};
    const std::vector<TestWindow::Pane> two = {{150, 100, -1, {60, 50}}, {140, 100, 1, {80, 50}}};
    TestWindow s2(Stereogram, QR, two), m0(Isolines, QR, one), p3(Surface, QM, one),
        m5(Isolines, QS, one), extra(Surface, QUy, one);
    logged(s2, "stereo R"), logged(m0, "isolines R"), logged(p3, "surface M");
    logged(m5, "isolines S"), logged(extra, "x");
    PictureRegistry& reg = display.Pictures();
    reg.Set(Stereogram, QR, &s2);
    reg.Set(Surface, QM, &p3);
    reg.Set(Isolines, QS, &m5);
    reg.Set(Isolines, QR, &m0);
    reg.Set(Surface, QUy, &extra);
    reg.Remove(&extra);
    reg.Set(Isolines, 9, &extra);  // out of range: ignored
    EXPECT_EQ(reg.Get(Surface, QUy), nullptr);
    EXPECT_EQ(reg.Get(Isolines, QS), &m5);

    display.UpdateAllPictures(*state, [&] {
        std::unique_lock lock(display.Lock(), std::try_to_lock);
        log.push_back(std::string("caption") + (lock.owns_lock() ? "" : " (locked)"));
        EXPECT_DOUBLE_EQ(display.Data().range[QM].min, 3.0)
            << "fields and ranges before the caption";
    });
    const std::vector<std::string> expected = {"caption", "isolines R", "stereo R", "surface M",
                                               "isolines S"};
    EXPECT_EQ(log, expected);
    for (TestWindow* w : {&s2, &m0, &p3, &m5}) {
        EXPECT_EQ(w->repaints, int(w->pictureSlots.size()));
        for (const auto& s : w->pictureSlots) EXPECT_GT(s->W, 0) << "a picture was handed over";
    }
    EXPECT_EQ(extra.repaints, 0);
}

// Pictures drawn by teams of 2, 3 and 8 members are the pixels of the serial
// drawing, for several windows of every presentation, two of them of one
// quantity in two presentations (their drawings once shared the node plane).
TEST(Display, TeamsDrawTheSerialPixels) {
    auto state = std::make_unique<FlowState>();
    state->Reinitialise();
    VaryFlow(*state);
    Display display;
    ViewSettings turned;
    turned.rotation = 100;
    turned.tilt = 60;
    turned.drag = QPoint(-20, 15);
    ViewSettings plain;
    plain.colorOn = false;
    const StereoLayout pair = LayoutStereo(611, 280, 80);
    std::vector<std::unique_ptr<TestWindow>> windows;
    const auto open = [&](ViewKind kind, int Jg, std::vector<TestWindow::Pane> panes,
                          ViewSettings view = {}) {
        windows.push_back(std::make_unique<TestWindow>(kind, Jg, std::move(panes), view));
        display.Pictures().Set(kind, Jg, windows.back().get());
    };
    open(Isolines, QH, {{400, 300, 0, {}}});
    open(Isolines, QP, {{317, 211, 0, {}}});
    open(Surface, QR, {{400, 300, 0, {150, 150}}});
    open(Surface, QS, {{250, 333, 0, {125, 125}}}, turned);
    open(Surface, QUy, {{300, 200, 0, {100, 100}}}, plain);
    open(Stereogram, QR, {{300, 280, -1, pair.rightCentre}, {300, 280, +1, pair.leftCentre}});
    open(Stereogram, QM, {{290, 250, -1, {70, 125}}, {300, 250, +1, {230, 125}}}, turned);

    display.UpdateAllPictures(*state);
    std::vector<std::vector<QImage>> serial;
    for (const auto& w : windows) serial.push_back(w->Shown());
    for (const auto& pictures : serial)
        for (const QImage& p : pictures) ASSERT_FALSE(p.isNull());

    for (int threads : {2, 3, 8}) {
        WorkerTeam team(threads);
        display.UpdateAllPictures(*state, {}, &team);
        for (std::size_t w = 0; w < windows.size(); ++w) {
            const std::vector<QImage> shown = windows[w]->Shown();
            for (std::size_t k = 0; k < shown.size(); ++k)
                EXPECT_TRUE(shown[k] == serial[w][k])
                    << "window " << w << " pane " << k << ", " << threads << " threads";
        }
    }
}

// A window outside the tables: its plot draws a plain colour and covers
// less than the client, and notes what it was drawn from and whether the
// display lock was free.
class TestPlot : public PlotPicture {
  public:
    explicit TestPlot(Display& display) : m_display(display) {}
    QSize Draw(QImage& picture, int W, int H, const DisplayData& data) override {
        std::unique_lock lock(m_display.Lock(), std::try_to_lock);
        unlocked = lock.owns_lock();
        drawnFrom = &data;
        picture.fill(0xff123456u);
        ++draws;
        return {W - 10, H + 5};  // the height is beyond the client: clamped
    }
    Display& m_display;
    bool unlocked = false;
    const DisplayData* drawnFrom = nullptr;
    int draws = 0;
};

class PlotTarget : public PictureTarget {
  public:
    explicit PlotTarget(Display& display) : plot(std::make_shared<TestPlot>(display)) {}
    void RequestPictures(std::vector<PictureRequest>& out) override {
        if (onRequest) onRequest();
        PictureRequest r;
        r.slot = slot;
        r.W = 120, r.H = 80;
        r.plot = plot;
        out.push_back(r);
    }
    std::shared_ptr<PictureSlot> slot = std::make_shared<PictureSlot>();
    std::shared_ptr<TestPlot> plot;
    std::function<void()> onRequest;
};

// The list of other windows: added once however often, drawn after the
// table's windows by their own plot without the display lock, handed over
// with the area the plot covered (within the client) and the data drawn
// from, and no longer drawn once removed; alone or on a team.
TEST(Display, OtherWindowsDrawTheirPlotAfterTheTables) {
    auto state = std::make_unique<FlowState>();
    state->Reinitialise();
    for (int threads : {1, 3}) {
        Display display;
        WorkerTeam team(threads);
        std::vector<std::string> log;
        TestWindow map(Isolines, QP, {{100, 60, 0, {}}});
        PlotTarget other(display);
        map.onRequest = [&] { log.push_back("map"); };
        other.onRequest = [&] { log.push_back("plot"); };
        PictureRegistry& reg = display.Pictures();
        reg.Add(&other);
        reg.Add(&other);
        reg.Set(Isolines, QP, &map);
        EXPECT_EQ(reg.Count(), 2);

        display.UpdateAllPictures(*state, {}, &team);
        EXPECT_EQ(log, (std::vector<std::string>{"map", "plot"}));
        EXPECT_EQ(other.plot->draws, 1);
        EXPECT_TRUE(other.plot->unlocked) << threads << " threads: drawn under the lock";
        EXPECT_EQ(other.plot->drawnFrom, &display.Data());
        EXPECT_EQ(other.slot->data.get(), &display.Data());
        EXPECT_EQ(other.slot->W, 110);
        EXPECT_EQ(other.slot->H, 80);
        EXPECT_EQ(other.slot->front.pixel(5, 5), 0xff123456u);

        reg.Remove(&other);
        EXPECT_EQ(reg.Count(), 1);
        display.UpdateAllPictures(*state, {}, &team);
        EXPECT_EQ(other.plot->draws, 1) << "drawn after its removal";
    }
}

// The display data a reader holds stay as they were until it lets go, while
// updates on another thread fill other buffers; the one it let go of is
// refilled only after its last read. The reader is the interface thread as
// the display sees it: it redraws a window on its own thread and holds a
// snapshot. Its counters are relaxed and it takes no lock of the display
// between its last read and the updates that follow: under ThreadSanitizer
// the hand-back of the buffer must order that read before the next filling.
TEST(Display, DataHeldByAReaderAreRefilledOnlyAfterItLetsGo) {
    std::array<std::unique_ptr<FlowState>, 2> states;
    for (auto& s : states) {
        s = std::make_unique<FlowState>();
        s->Reinitialise();
    }
    VaryFlow(*states[1]);
    const auto sum = [](const DisplayData& d) {
        double total = 0;
        for (int x = 0; x <= d.grid.XMax; ++x)
            for (int y = 0; y <= d.grid.YMax; ++y) total += d.Value(QP, x, y);
        return total;
    };
    Display display;
    TestWindow map(Isolines, QP, {{120, 80, 0, {}}});
    display.Pictures().Set(Isolines, QP, &map);
    std::atomic<int> updates{0}, rounds{0};
    const auto awaitUpdates = [&](int n) {
        const int until = updates.load(std::memory_order_relaxed) + n;
        while (updates.load(std::memory_order_relaxed) < until) std::this_thread::yield();
    };
    std::thread reader([&] {
        for (int k = 0; k < 20; ++k) {
            display.RedrawNow([&](Display::Requests& out) { map.RequestPictures(out); });
            std::shared_ptr<const DisplayData> held = display.Snapshot();
            const double before = sum(*held);
            awaitUpdates(2);
            EXPECT_EQ(sum(*held), before) << "round " << k << ": refilled while held";
            held.reset();
            awaitUpdates(2);
            rounds.fetch_add(1, std::memory_order_relaxed);
        }
    });
    for (int k = 0; rounds.load(std::memory_order_relaxed) < 20; ++k) {
        display.UpdateAllPictures(*states[k % 2]);
        updates.fetch_add(1, std::memory_order_relaxed);
    }
    reader.join();
    EXPECT_GT(map.repaints, 40);
}

}  // namespace
}  // namespace aerostep::testing
