#include "platform/worker_team.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>
#include <vector>

namespace aerostep {
namespace {

TEST(WorkerTeam, EveryMemberRunsEachBodyOnceWithTheTeamSize) {
    for (int size : {1, 2, 3, 8}) {
        WorkerTeam team(size);
        ASSERT_EQ(team.Size(), size);
        for (int run = 0; run < 200; ++run) {
            std::vector<std::atomic<int>> calls(size);
            std::atomic<int> wrongSize{0};
            team.Run([&](int member, int n) {
                if (n != size) ++wrongSize;
                ++calls[member];
            });
            // Run returns only after every member has finished.
            for (int m = 0; m < size; ++m)
                ASSERT_EQ(calls[m].load(), 1) << "size " << size << " member " << m;
            ASSERT_EQ(wrongSize.load(), 0);
        }
    }
}

TEST(WorkerTeam, ResizeChangesTheMembersBetweenRuns) {
    WorkerTeam team(4);
    team.Resize(2);
    std::atomic<int> calls{0};
    team.Run([&](int, int n) {
        EXPECT_EQ(n, 2);
        ++calls;
    });
    EXPECT_EQ(calls.load(), 2);
    // Members made after runs wait for the next job; they never take up an
    // earlier one, whose body is gone.
    team.Resize(3);
    calls = 0;
    team.Run([&](int, int n) {
        EXPECT_EQ(n, 3);
        ++calls;
    });
    EXPECT_EQ(calls.load(), 3);
    team.Resize(0);  // at least the owner
    EXPECT_EQ(team.Size(), 1);
}

TEST(WorkerTeam, UseChangesTheMembersAndTheOthersSleepThrough) {
    WorkerTeam team(6);
    EXPECT_EQ(team.Capacity(), 6);
    for (int run = 0; run < 300; ++run) {
        const int size = 1 + (run * 7) % 8;  // 1 .. 8, beyond the capacity too
        team.Use(size);
        const int used = std::min(size, 6);
        ASSERT_EQ(team.Size(), used);
        std::vector<std::atomic<int>> calls(6);
        std::atomic<int> wrongSize{0};
        team.Run([&](int member, int n) {
            if (n != used) ++wrongSize;
            ++calls[member];
        });
        for (int m = 0; m < 6; ++m)
            ASSERT_EQ(calls[m].load(), m < used ? 1 : 0) << "size " << used << " member " << m;
        ASSERT_EQ(wrongSize.load(), 0);
    }
    team.Use(0);  // at least the owner
    EXPECT_EQ(team.Size(), 1);
    EXPECT_EQ(team.Capacity(), 6);
}

TEST(WorkerTeam, PartsCoverTheLinesOnceInOrder) {
    struct Case {
        int lo, hi, size;
    };
    for (const Case c :
         {Case{2, 81, 1}, Case{2, 81, 3}, Case{2, 81, 8}, Case{5, 6, 4}, Case{3, 2, 2}}) {
        int next = c.lo;
        for (int m = 0; m < c.size; ++m) {
            const WorkerTeam::Range r = WorkerTeam::Part(c.lo, c.hi, m, c.size);
            if (r.first > r.last) continue;
            EXPECT_EQ(r.first, next)
                << c.lo << ".." << c.hi << " in " << c.size << ", member " << m;
            next = r.last + 1;
        }
        EXPECT_EQ(next, c.hi >= c.lo ? c.hi + 1 : c.lo) << c.lo << ".." << c.hi << " in " << c.size;
    }
}

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

TEST(WorkerTeam, IdleMembersSleepInsteadOfSpinning) {
    WorkerTeam team(8);
    std::atomic<int> calls{0};
    team.Run([&](int, int) { ++calls; });
    ASSERT_EQ(calls.load(), 8);
    // After their short spin the seven members sleep: half a second of idle
    // team costs next to no processor time (spinning would cost 3.5 s).
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const double before = ProcessCpuSeconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_LT(ProcessCpuSeconds() - before, 0.1);
    // And they still wake for the next run.
    team.Run([&](int, int) { ++calls; });
    EXPECT_EQ(calls.load(), 16);
}

TEST(WorkerTeam, RestingMembersSleepAtOnceAndWakeForTheNextRun) {
    // Runs 2 ms apart, each followed by Rest: in the pauses between the runs
    // the members sleep instead of spinning out their 300 us (spinning would
    // cost 200 x 7 x 0.3 ms = 0.42 s of processor time there), and every
    // index of every run still runs once, also when Rest comes while members
    // are still waking for the run before.
    WorkerTeam team(8);
    team.Run([](int, int) {});
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    double inPauses = 0;
    for (int run = 0; run < 200; ++run) {
        std::vector<std::atomic<int>> calls(8);
        team.Run([&](int member, int) { ++calls[member]; });
        team.Rest();
        for (int m = 0; m < 8; ++m) ASSERT_EQ(calls[m].load(), 1) << "run " << run << ", " << m;
        const double before = ProcessCpuSeconds();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        inPauses += ProcessCpuSeconds() - before;
    }
    RecordProperty("pause_cpu_us", static_cast<int>(inPauses * 1e6));
    // Measured: 40-50 ms with Rest, 450 ms without. The thread sanitizer's
    // wake-ups cost twice as much, so there only the runs are checked.
#if !defined(__SANITIZE_THREAD__)
    EXPECT_LT(inPauses, 0.2);
#endif
    for (int run = 0; run < 50; ++run) {
        std::atomic<int> calls{0};
        team.Rest();
        team.Run([&](int, int) { ++calls; });
        ASSERT_EQ(calls.load(), 8) << "run " << run;
    }
}

// Rest right after a run, and Rest while members are still waking for the
// run before: every index of every run still runs once. (What the resting
// members cost is bounded in RestingMembersSleepAtOnceAndWakeForTheNextRun,
// which the sanitizer builds leave out; this part runs there too.)
TEST(WorkerTeam, EveryIndexRunsOnceAroundRests) {
    WorkerTeam team(8);
    for (int run = 0; run < 200; ++run) {
        std::vector<std::atomic<int>> calls(8);
        team.Run([&](int member, int) { ++calls[member]; });
        team.Rest();
        for (int m = 0; m < 8; ++m) ASSERT_EQ(calls[m].load(), 1) << "run " << run << ", " << m;
        std::atomic<int> all{0};
        team.Rest();
        team.Run([&](int, int) { ++all; });
        ASSERT_EQ(all.load(), 8) << "run " << run << " after a Rest";
    }
}

TEST(WorkerTeam, EveryIndexRunsOnceWhileMembersAreOffTheProcessor) {
    // Members that are off the processor (here: asleep in the body) hold up
    // only their own index; the owner claims those whose threads have not
    // woken, and every index runs once a run.
    WorkerTeam team(8);
    for (int run = 0; run < 24; ++run) {
        std::vector<std::atomic<int>> calls(8);
        team.Run([&](int member, int size) {
            EXPECT_EQ(size, 8);
            if (member != 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            ++calls[member];
        });
        for (int m = 0; m < 8; ++m) ASSERT_EQ(calls[m].load(), 1) << "run " << run << ", " << m;
    }
}

}  // namespace
}  // namespace aerostep
