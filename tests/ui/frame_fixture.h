#pragma once

// A main frame started as the program starts it (five windows, solver
// running), on the offscreen platform, with helpers to wait for the solver.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStringList>
#include <QThread>
#include <functional>
#include <memory>

#include "resources/resource_ids.h"
#include "tests/solver/test_host.h"
#include "ui/main_frame.h"
#include "ui/message_box.h"
#include "ui/quantity_window.h"

namespace aerostep::testing {

// Processes events until pred() holds or `ms` have passed.
inline bool WaitUntil(const std::function<bool()>& pred, int ms = 30000) {
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > ms) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        // Closed windows are deleted later; that is now.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(1);
    }
    return true;
}

// Processes events for `ms`.
// Resizes a sub-window so that its client area is `client`.
inline void SetClientSize(QMdiSubWindow* w, QSize client) {
    const QSize frameExtra = w->size() - w->widget()->size();
    w->resize(client + frameExtra);
    QApplication::processEvents();
}

inline void Spin(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(1);
    }
}

class FrameTest : public ::testing::Test {
  protected:
    // End time of the run; the tests that need a running solver raise it.
    virtual double EndTime() const { return 4.0; }

    void SetUp() override {
        SetMessageSink([this](const QString& text) { messages << text; });
        frame = std::make_unique<CMainFrame>();
        frame->State().params.Lt = EndTime();
        frame->setGeometry(0, 0, 1600, 1000);
        frame->show();
        frame->StartUp();
    }
    void TearDown() override {
        frame.reset();
        SetMessageSink({});
        EXPECT_TRUE(messages.isEmpty())
            << "unexpected message: " << messages.join('|').toStdString();
    }

    void Trigger(int id) {
        QAction* a = frame->Command(id);
        ASSERT_NE(a, nullptr) << "no command " << id;
        a->trigger();
    }
    // Chooses an item of the Window menu, as a click on it would.
    void TriggerWindowMenu(int id) {
        QMenu* menu = nullptr;
        for (QAction* m : frame->menuBar()->actions())
            if (m->text() == "&Window") menu = m->menu();
        ASSERT_NE(menu, nullptr);
        emit menu->aboutToShow();
        for (QAction* a : menu->actions())
            if (a->objectName() == QString::number(id)) return a->trigger();
        FAIL() << "no Window menu item " << id;
    }
    int Jt() const { return frame->State().Jt; }
    double Time() const { return frame->State().Time; }
    int WindowCount() const { return int(frame->MdiArea()->subWindowList().size()); }

    // Waits until the solver has stopped stepping and drawing: Jt and the
    // number of drawings unchanged for a while.
    bool WaitSolverIdle(int quietMs = 400) {
        QElapsedTimer quiet;
        quiet.start();
        int jt = Jt(), draws = frame->DrawingCount();
        return WaitUntil([&] {
            if (Jt() != jt || frame->DrawingCount() != draws) {
                jt = Jt();
                draws = frame->DrawingCount();
                quiet.restart();
            }
            return quiet.elapsed() >= quietMs;
        });
    }
    // The solver waits for a command (testing::StaysPaused): it takes no
    // step until one comes.
    bool SolverStaysPaused() { return StaysPaused(frame->Solver(), frame->Control()); }
    // Pauses the solver and waits until it stands still.
    void PauseAndSettle() {
        Trigger(res::ID_PAUSE);
        ASSERT_TRUE(WaitSolverIdle()) << "the solver did not stop after Pause";
    }
    // Activates a window as a click on it would.
    void Activate(QuantityWindow* w) {
        ASSERT_NE(w, nullptr);
        frame->MdiArea()->setActiveSubWindow(w);
        QApplication::processEvents();
    }

    std::unique_ptr<CMainFrame> frame;
    QStringList messages;
};

// The same with a run long enough to be still running during the test.
class RunningFrameTest : public FrameTest {
  protected:
    double EndTime() const override { return 1000.0; }
};

}  // namespace aerostep::testing
