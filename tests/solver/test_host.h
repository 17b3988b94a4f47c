#pragma once

// A FrameLink for tests: counts and records the calls of the solver thread, and
// lets a test wait until a condition on them holds.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "solver/data.h"

namespace aerostep {

// The tests' hand on the thread policy of a solver object.
struct DataTestAccess {
    // Every team run takes the whole team, however little its work.
    static void WholeTeam(Data& data) { data.m_memberWork = 0; }
    // The members of the last step.
    static int StepMembers(const Data& data) { return data.m_stepMembers; }
};

}  // namespace aerostep

namespace aerostep::testing {

// Every sweep that a team can share goes to the whole team.
inline void ShareEverySweep(Data& data) {
    DataTestAccess::WholeTeam(data);
}

// Every value of the two fields is the same, bit for bit: a NaN equals the
// same NaN, and 0 does not equal -0.
inline bool SameField(const FlowField& a, const FlowField& b) {
    const auto same = [](const auto& p, const auto& q) {
        return p.size() == q.size() &&
               std::memcmp(p.data(), q.data(), p.size() * sizeof(p[0])) == 0;
    };
    return same(a.rho, b.rho) && same(a.rhoU, b.rhoU) && same(a.rhoV, b.rhoV) &&
           same(a.energy, b.energy);
}

class TestHost : public FrameLink {
  public:
    explicit TestHost(SolverControl& control) : m_control(control) {}

    void UpdateCaption() override {
        Record([&] { ++captions; });
    }
    void UpdateAllPictures() override {
        Record([&] {
            ++pictures;
            if (onPictures) onPictures();
        });
    }
    // Handles the notification at once, as the main frame's handler would.
    void PostNotification() override {
        Record([&] {
            ++notifications;
            m_control.m_notifyPending = 0;
            if (onNotification) onNotification();
        });
    }
    void ShowPausePressed() override {
        Record([&] { ++pausePressed; });
    }
    void ShowMessage(const std::string& text) override {
        Record([&] { messages.push_back(text); });
    }
    // The cores a drawing in flight would hold, as the test sets them.
    int CoresInUse() const override { return cores.load(); }
    std::atomic<int> cores{0};

    // Waits up to `seconds` until pred() holds; pred runs under the host's lock.
    bool WaitFor(const std::function<bool()>& pred, double seconds = 30.0) {
        std::unique_lock lock(m_mutex);
        return m_cv.wait_for(lock, std::chrono::duration<double>(seconds), pred);
    }
    template <class F>
    auto Locked(F f) {
        std::lock_guard lock(m_mutex);
        return f();
    }

    int captions = 0, pictures = 0, notifications = 0, pausePressed = 0;
    std::vector<std::string> messages;
    // Optional hooks, called on the solver thread under the host's lock.
    std::function<void()> onPictures, onNotification;

  private:
    template <class F>
    void Record(F f) {
        {
            std::lock_guard lock(m_mutex);
            f();
        }
        m_cv.notify_all();
    }

    SolverControl& m_control;
    std::mutex m_mutex;
    std::condition_variable m_cv;
};

}  // namespace aerostep::testing

namespace aerostep::testing {

// True when the solver thread is out of the state with RunEvent reset: it
// then takes no step and draws nothing until a command sets the event, so a
// test may read the state and the host's counters as they stay. A paused
// solver that has drawn its last picture is there or on its way: the hold
// waits for it.
inline bool StaysPaused(Data& data, const SolverControl& control) {
    return data.HoldState([&] { return !control.RunEvent.IsSet(); });
}

}  // namespace aerostep::testing
