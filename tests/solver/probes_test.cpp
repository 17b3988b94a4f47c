// Probes: the cell of a point and the node line of a coordinate on the grid,
// the ring of samples (wrap, incremental copies, restarts, ids), the values
// the time loop records against the state of the same step, and a reader
// copying while the solver records (run it under ThreadSanitizer too).
#include "solver/probes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "solver/data.h"
#include "tests/case_name.h"
#include "tests/solver/reference_run.h"
#include "tests/solver/test_host.h"

namespace aerostep {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The default grid: 3 x 1 in 240 x 80 cells of 0.0125, the step's front face
// at x = 48 * 0.0125 = 0.6, its top at y = 16 * 0.0125 = 0.2.
const ChannelGrid kDefault{3.0, 1.0, 240, 80, 48, 16};

struct PointCase {
    const char* what;
    ChannelGrid grid;
    double x, y;
    PointPlace place;
    int cellX, cellY;  // for Fluid
};

class PointPlaces : public ::testing::TestWithParam<PointCase> {};

TEST_P(PointPlaces, LocateCellFindsTheCellThatHoldsThePoint) {
    const PointCase& c = GetParam();
    const CellPlace p = LocateCell(c.grid, c.x, c.y);
    EXPECT_EQ(p.place, c.place) << c.what;
    if (c.place == PointPlace::Fluid) {
        EXPECT_EQ(p.cellX, c.cellX) << c.what;
        EXPECT_EQ(p.cellY, c.cellY) << c.what;
    }
}

// Cell (x, y) covers [(x - 2) 0.0125, (x - 1) 0.0125] x [(y - 2) 0.0125, ...].
const PointCase kPoints[] = {
    {"the inlet's floor corner", kDefault, 0.0, 0.5, PointPlace::Fluid, 2, 42},
    {"inside the first cell", kDefault, 0.006, 0.006, PointPlace::Fluid, 2, 2},
    {"on a face: the upper cell", kDefault, 0.0125, 0.5, PointPlace::Fluid, 3, 42},
    {"the outlet's ceiling corner", kDefault, 3.0, 1.0, PointPlace::Fluid, 241, 81},
    {"in front of the step", kDefault, 0.59, 0.1, PointPlace::Fluid, 49, 10},
    {"on the step's front face: the fluid cell", kDefault, 0.6, 0.1, PointPlace::Fluid, 49, 10},
    {"on the step's top: the fluid cell", kDefault, 1.5, 0.2, PointPlace::Fluid, 122, 18},
    {"on the step's corner", kDefault, 0.6, 0.2, PointPlace::Fluid, 50, 18},
    {"just inside the front face", kDefault, 0.6001, 0.1, PointPlace::InsideStep, 0, 0},
    {"just below the top", kDefault, 1.5, 0.1999, PointPlace::InsideStep, 0, 0},
    {"on the floor under the step", kDefault, 2.0, 0.0, PointPlace::InsideStep, 0, 0},
    {"on the outlet beside the step", kDefault, 3.0, 0.1, PointPlace::InsideStep, 0, 0},
    {"before the inlet", kDefault, -1e-9, 0.5, PointPlace::OutsideChannel, 0, 0},
    {"beyond the outlet", kDefault, 3.0000001, 0.5, PointPlace::OutsideChannel, 0, 0},
    {"above the ceiling", kDefault, 1.0, 1.0000001, PointPlace::OutsideChannel, 0, 0},
    {"below the floor", kDefault, 0.3, -0.1, PointPlace::OutsideChannel, 0, 0},
    {"x not a number", kDefault, kNaN, 0.5, PointPlace::OutsideChannel, 0, 0},
    {"y infinite", kDefault, 0.5, kInf, PointPlace::OutsideChannel, 0, 0},
    {"a step from the inlet: its face has no fluid",
     {3.0, 1.0, 240, 80, 0, 16},
     0.0,
     0.1,
     PointPlace::InsideStep,
     0,
     0},
    {"a grid of no cells", {3.0, 1.0, 0, 80, 0, 0}, 1.0, 0.5, PointPlace::OutsideChannel, 0, 0},
    {"a coarse grid, far corner", {2.0, 1.0, 4, 2, 1, 1}, 2.0, 1.0, PointPlace::Fluid, 5, 3},
};
INSTANTIATE_TEST_SUITE_P(Table, PointPlaces, ::testing::ValuesIn(kPoints), testing::NameFromWhat());

struct LineCase {
    const char* what;
    ChannelGrid grid;
    LineAxis axis;
    double at;
    LinePlace place;
    int index;
    double position;  // of the nodes: the centres (index - 3/2) 0.0125
};

class LinePlaces : public ::testing::TestWithParam<LineCase> {};

TEST_P(LinePlaces, PickNodeLineTakesTheLineOfTheCellsThatHoldTheCoordinate) {
    const LineCase& c = GetParam();
    const NodeLine line = PickNodeLine(c.grid, c.axis, c.at);
    EXPECT_EQ(line.place, c.place) << c.what;
    if (c.place == LinePlace::OutsideChannel) return;
    EXPECT_EQ(line.index, c.index) << c.what;
    EXPECT_DOUBLE_EQ(line.position, c.position) << c.what;
}

const LineCase kLines[] = {
    {"row y = 0.5: on a face, the upper row", kDefault, LineAxis::Row, 0.5, LinePlace::Fluid, 42,
     0.50625},
    {"row y = 0.51: the nearest node row", kDefault, LineAxis::Row, 0.51, LinePlace::Fluid, 42,
     0.50625},
    {"row y = 0: the floor row", kDefault, LineAxis::Row, 0.0, LinePlace::Fluid, 2, 0.00625},
    {"row y = 1: the ceiling row", kDefault, LineAxis::Row, 1.0, LinePlace::Fluid, 81, 0.99375},
    {"row through the step: fluid in front of it", kDefault, LineAxis::Row, 0.1, LinePlace::Fluid,
     10, 0.10625},
    {"column x = 3: the outlet column", kDefault, LineAxis::Column, 3.0, LinePlace::Fluid, 241,
     2.99375},
    {"column above the step", kDefault, LineAxis::Column, 2.0, LinePlace::Fluid, 162, 2.00625},
    {"row above the ceiling", kDefault, LineAxis::Row, 1.01, LinePlace::OutsideChannel, 0, 0},
    {"column before the inlet", kDefault, LineAxis::Column, -0.01, LinePlace::OutsideChannel, 0, 0},
    {"column not a number", kDefault, LineAxis::Column, kNaN, LinePlace::OutsideChannel, 0, 0},
    {"row through a step from the inlet",
     {3.0, 1.0, 240, 80, 0, 16},
     LineAxis::Row,
     0.1,
     LinePlace::InsideStep,
     10,
     0.10625},
    {"column through a step as high as the channel",
     {3.0, 1.0, 240, 80, 48, 80},
     LineAxis::Column,
     2.0,
     LinePlace::InsideStep,
     162,
     2.00625},
};
INSTANTIATE_TEST_SUITE_P(Table, LinePlaces, ::testing::ValuesIn(kLines), testing::NameFromWhat());

TEST(NodeLines, ALineThroughAGhostNodeIsTheNearestInteriorLine) {
    EXPECT_EQ(NodeLineThrough(kDefault, LineAxis::Row, 0).index, 2);
    EXPECT_EQ(NodeLineThrough(kDefault, LineAxis::Row, 83).index, 81);
    EXPECT_EQ(NodeLineThrough(kDefault, LineAxis::Column, 243).index, 241);
    const NodeLine mid = NodeLineThrough(kDefault, LineAxis::Column, 100);
    EXPECT_EQ(mid.index, 100);
    EXPECT_DOUBLE_EQ(mid.position, NodeX(kDefault, 100));
    EXPECT_DOUBLE_EQ(NodeX(kDefault, 2), 0.00625);
    EXPECT_DOUBLE_EQ(NodeY(kDefault, 81), 0.99375);
}

// A state whose probe cells the test sets itself, and the values a sample of
// step Jt must hold: R = Jt + 1 at cell (3, 3), Time = Jt / 4.
struct CraftedState {
    CraftedState() {
        s->params.Nx = 4, s->params.Ny = 2, s->params.Mx = 1, s->params.My = 1;
        s->params.Lx = 4.0, s->params.Ly = 2.0;
        s->Reinitialise();
    }
    void Step(int Jt) {
        s->Jt = Jt;
        s->Time = Jt / 4.0;
        s->field.Set(3, 3, {Jt + 1.0, 0.5, 0.25, 10.0});
    }
    std::unique_ptr<FlowState> s = std::make_unique<FlowState>();
};

std::vector<int> Steps(const ProbeHistory& h) {
    std::vector<int> out;
    for (const ProbeSample& sample : h.samples) out.push_back(sample.Jt);
    return out;
}

std::vector<int> Range(int first, int last) {
    std::vector<int> out;
    for (int k = first; k <= last; ++k) out.push_back(k);
    return out;
}

TEST(ProbeRing, HoldsTheLastCapacitySamplesOldestFirst) {
    CraftedState st;
    ProbeSet probes(5);
    const int id = probes.Add(1.5, 1.5);  // cell (3, 3)
    for (int Jt = 1; Jt <= 12; ++Jt) {
        st.Step(Jt);
        probes.Record(*st.s);
    }
    ProbeHistory h;
    ASSERT_TRUE(probes.Read(id, h));
    EXPECT_EQ(Steps(h), Range(8, 12));
    for (const ProbeSample& sample : h.samples) {
        EXPECT_EQ(sample.values[0], sample.Jt + 1.0);
        EXPECT_EQ(sample.Time, sample.Jt / 4.0);
    }
    EXPECT_EQ(h.info.status, ProbeStatus::Recording);
    EXPECT_EQ(h.info.cellX, 3);
    EXPECT_EQ(h.info.cellY, 3);
}

struct CopyCase {
    const char* what;
    int before, after;  // steps recorded before the first copy, then before the second
    int first, last;    // the steps the second copy holds
};

class ProbeCopies : public ::testing::TestWithParam<CopyCase> {};

// A reader that keeps its copy gets the new samples appended, as long as the
// ring still holds the step after its copy; one that lags further starts over.
TEST_P(ProbeCopies, AnUpdatedCopyEqualsTheRing) {
    const CopyCase& c = GetParam();
    CraftedState st;
    ProbeSet probes(5);
    const int id = probes.Add(1.5, 1.5);
    ProbeHistory h;
    int Jt = 0;
    for (int k = 0; k < c.before; ++k) st.Step(++Jt), probes.Record(*st.s);
    ASSERT_TRUE(probes.Read(id, h));
    for (int k = 0; k < c.after; ++k) st.Step(++Jt), probes.Record(*st.s);
    ASSERT_TRUE(probes.Read(id, h));
    EXPECT_EQ(Steps(h), Range(c.first, c.last)) << c.what;
    ProbeHistory fresh;
    ASSERT_TRUE(probes.Read(id, fresh));
    EXPECT_EQ(Steps(fresh), Steps(h)) << c.what;
}

const CopyCase kCopies[] = {
    {"nothing new", 3, 0, 1, 3},
    {"appended within the ring", 3, 2, 1, 5},
    {"appended, the oldest dropped", 3, 4, 3, 7},
    {"the next step still held: appended", 3, 5, 4, 8},
    {"the next step overwritten: replaced", 3, 6, 5, 9},
    {"far behind", 2, 40, 38, 42},
};
INSTANTIATE_TEST_SUITE_P(Table, ProbeCopies, ::testing::ValuesIn(kCopies), testing::NameFromWhat());

TEST(ProbeRing, RestartEmptiesTheHistoryAndPlacesTheProbeAgain) {
    CraftedState st;
    ProbeSet probes(5);
    const int id = probes.Add(1.5, 1.5);
    ProbeHistory h;
    for (int Jt = 1; Jt <= 3; ++Jt) st.Step(Jt), probes.Record(*st.s);
    ASSERT_TRUE(probes.Read(id, h));
    ASSERT_EQ(h.samples.size(), 3u);

    probes.Restart();
    ASSERT_TRUE(probes.Read(id, h));
    EXPECT_TRUE(h.samples.empty());
    EXPECT_EQ(h.info.status, ProbeStatus::Waiting);

    // A step at the same count as before the restart: the copy must not take
    // it for a continuation.
    st.Step(1), probes.Record(*st.s);
    ASSERT_TRUE(probes.Read(id, h));
    EXPECT_EQ(Steps(h), Range(1, 1));
}

TEST(ProbeRing, ARestartOnAnotherGridPlacesTheProbeOnIt) {
    CraftedState st;
    ProbeSet probes(5);
    const int id = probes.Add(0.5, 0.75);  // cell (2, 2) of 4 x 2 cells over 4 x 2
    st.Step(1), probes.Record(*st.s);
    ProbeInfo info;
    ASSERT_TRUE(probes.Info(id, info));
    EXPECT_EQ(info.cellX, 2);
    EXPECT_EQ(info.cellY, 2);

    st.s->params.Ny = 8;  // now 0.25 high: y = 0.75 lies in row 3 + 2
    st.s->Reinitialise();
    probes.Restart();
    st.Step(1), probes.Record(*st.s);
    ASSERT_TRUE(probes.Info(id, info));
    EXPECT_EQ(info.status, ProbeStatus::Recording);
    EXPECT_EQ(info.cellX, 2);
    EXPECT_EQ(info.cellY, 5);

    st.s->params.Mx = 0;  // the step now starts at the inlet and rises to y = 1
    st.s->params.My = 4;
    st.s->Reinitialise();
    probes.Restart();
    st.Step(1), probes.Record(*st.s);
    ProbeHistory h;
    ASSERT_TRUE(probes.Read(id, h));
    EXPECT_EQ(h.info.status, ProbeStatus::Outside);
    EXPECT_TRUE(h.samples.empty());
}

// Parameters changed since the last Reinitialise are not the grid computed
// on: a probe placed meanwhile reads the cell of the grid as it is.
TEST(ProbeRing, APointIsPlacedOnTheGridOfTheLastReinitialise) {
    CraftedState st;
    ProbeSet probes(5);
    st.s->params.Lx = 8.0;  // cells of 2 from the next Reinitialise
    const int id = probes.Add(3.5, 1.5);
    st.Step(1), probes.Record(*st.s);
    ProbeInfo info;
    ASSERT_TRUE(probes.Info(id, info));
    EXPECT_EQ(info.status, ProbeStatus::Recording);
    EXPECT_EQ(info.cellX, 5);
    EXPECT_EQ(info.cellY, 3);
}

TEST(ProbeRing, IdsAreNeverReusedAndTheSetIsBounded) {
    CraftedState st;
    ProbeSet probes(5);
    const int a = probes.Add(1.5, 1.5);
    st.Step(1), probes.Record(*st.s);
    ASSERT_TRUE(probes.Remove(a));
    EXPECT_FALSE(probes.Remove(a));
    const int b = probes.Add(1.5, 1.5);  // the same slot, a new probe
    EXPECT_NE(a, b);
    ProbeHistory h;
    EXPECT_FALSE(probes.Read(a, h));
    st.Step(2), probes.Record(*st.s);
    ASSERT_TRUE(probes.Read(b, h));
    EXPECT_EQ(Steps(h), Range(2, 2)) << "the removed probe's samples leaked into the new one";

    EXPECT_EQ(probes.Add(kNaN, 1.0), 0);
    for (int k = 1; k < kMaxProbes; ++k) EXPECT_GT(probes.Add(0.1 * k, 1.5), 0);
    EXPECT_EQ(probes.Add(1.0, 1.0), 0) << "more than kMaxProbes probes";
    EXPECT_EQ(static_cast<int>(probes.List().size()), kMaxProbes);
    probes.RemoveAll();
    EXPECT_TRUE(probes.List().empty());
}

// The time loop records after every step: each sample equals the nine
// quantities of the probe's cell in the state that step left, through a
// scheme switch; a reset empties the histories.
TEST(ProbeLoop, SamplesAreTheStateOfTheirStepThroughASchemeSwitchAndResetClears) {
    auto state = std::make_unique<FlowState>();
    state->Reinitialise();
    SolverControl control;
    testing::TestHost host(control);
    Data data(*state, control, host);
    ProbeSet probes;
    data.SetProbes(&probes);
    // At the step's front face, at its corner, above the step.
    const int ids[] = {probes.Add(0.59, 0.1), probes.Add(0.6, 0.2), probes.Add(1.2, 0.6)};
    std::map<std::pair<int, int>, ProbeSample> expected;  // (probe, Jt)
    host.onNotification = [&] {
        for (int k = 0; k < 3; ++k) {
            ProbeInfo info;
            ASSERT_TRUE(probes.Info(ids[k], info));
            const FlowField& f = state->field;
            const int i = f.Idx(info.cellX, info.cellY);
            ProbeSample e;
            e.Jt = state->Jt, e.Time = state->Time;
            e.values = QuantityValues(
                CellQuantities(state->params.G, f.rho[i], f.rhoU[i], f.rhoV[i], f.energy[i]));
            expected[{k, e.Jt}] = e;
        }
    };
    control.Running = 1;
    control.RunEvent.Set();
    while (state->Jt < 40) {
        if (state->Jt == 20) state->params.method = Godunov;
        data.Pass();
    }
    ASSERT_TRUE(host.messages.empty());
    for (int k = 0; k < 3; ++k) {
        ProbeHistory h;
        ASSERT_TRUE(probes.Read(ids[k], h));
        ASSERT_EQ(Steps(h), Range(1, 40)) << "probe " << k;
        for (const ProbeSample& sample : h.samples) {
            const ProbeSample& e = expected.at({k, sample.Jt});
            EXPECT_EQ(sample.Time, e.Time);
            for (int q = 0; q < 9; ++q)
                EXPECT_EQ(std::bit_cast<std::uint64_t>(sample.values[q]),
                          std::bit_cast<std::uint64_t>(e.values[q]))
                    << "probe " << k << " Jt " << sample.Jt << " quantity " << q;
        }
    }
    ProbeHistory front;
    ASSERT_TRUE(probes.Read(ids[0], front));
    EXPECT_GT(front.samples.back().values[1], 2.0) << "the face's cell felt no compression";
    EXPECT_EQ(probes.List()[1].cellX, 50);
    EXPECT_EQ(probes.List()[1].cellY, 18);

    // The reset on the solver thread, as the toolbar asks for it.
    host.onNotification = nullptr;
    const int captions = host.captions;
    PauseCommand(control);
    data.Resume();
    ASSERT_TRUE(host.WaitFor([&] { return host.captions > captions; }));  // paused, waiting
    ResetCommand(control);
    ASSERT_TRUE(host.WaitFor([&] { return host.captions > captions + 1; }));
    data.Shutdown();
    EXPECT_EQ(state->Jt, 0);
    for (int id : ids) {
        ProbeHistory h;
        ASSERT_TRUE(probes.Read(id, h));
        EXPECT_TRUE(h.samples.empty());
    }
}

// The interface thread's side while the solver thread runs: probes added,
// read and removed between and during its steps.
TEST(ProbeLoop, ProbesComeAndGoWhileTheSolverRuns) {
    auto state = std::make_unique<FlowState>();
    state->params.Nx = 40, state->params.Ny = 20, state->params.Mx = 8, state->params.My = 4;
    state->Reinitialise();
    SolverControl control;
    testing::TestHost host(control);
    Data data(*state, control, host);
    ProbeSet probes;
    data.SetProbes(&probes);
    const int kept = probes.Add(0.3, 0.5);
    control.Running = 1;
    control.RunEvent.Set();
    data.Resume();
    ProbeHistory h;
    int reads = 0;
    while (host.Locked([&] { return host.notifications; }) < 200) {
        const int id = probes.Add(1.5, 0.5);
        ProbeHistory other;
        probes.Read(id, other);
        probes.Remove(id);
        ASSERT_TRUE(probes.Read(kept, h));
        ++reads;
    }
    PauseCommand(control);
    data.Shutdown();
    ASSERT_TRUE(probes.Read(kept, h));
    EXPECT_EQ(h.samples.size(), static_cast<std::size_t>(state->Jt.load()));
    EXPECT_EQ(h.samples.back().Jt, state->Jt.load());
    EXPECT_GT(reads, 0);
}

// Recording reads the state and changes nothing in it: the stored references
// hold with probes attached.
TEST(ProbeLoop, RecordingLeavesTheResultsBitForBit) {
    ProbeSet probes;
    for (int k = 0; k < 4; ++k) probes.Add(0.3 + 0.5 * k, 0.5);
    EXPECT_TRUE(testing::MatchesReference(
        LaxWendroff, testing::kReferenceSteps,
        testing::RunAndDigest(LaxWendroff, testing::kReferenceSteps,
                              [&](FlowState&, Data& d) { d.SetProbes(&probes); })));
    ProbeHistory h;
    ASSERT_TRUE(probes.Read(probes.List()[0].id, h));
    EXPECT_EQ(h.samples.size(), static_cast<std::size_t>(testing::kReferenceSteps));
}

// One thread records into a small ring as fast as it can, restarting now
// and then, while another copies the history over and over and a third adds
// and removes probes: every copy is a run of whole samples of consecutive
// steps, each the values of its own step.
TEST(ProbeThreads, CopiesTakenWhileRecordingHoldOnlyWholeSamples) {
    CraftedState st;
    ProbeSet probes(64);
    const int id = probes.Add(1.5, 1.5);
    std::atomic<bool> done{false};
    std::atomic<long> copies{0}, bad{0};
    std::thread reader([&] {
        ProbeHistory h;
        while (!done.load()) {
            if (!probes.Read(id, h)) continue;
            ++copies;
            if (h.samples.size() > 64) ++bad;
            for (std::size_t k = 0; k < h.samples.size(); ++k) {
                const ProbeSample& sample = h.samples[k];
                if (sample.values[0] != sample.Jt + 1.0 || sample.Time != sample.Jt / 4.0 ||
                    (k > 0 && sample.Jt != h.samples[k - 1].Jt + 1))
                    ++bad;
            }
        }
    });
    std::thread admin([&] {
        while (!done.load()) {
            const int other = probes.Add(0.5, 1.5);
            probes.Remove(other);
        }
    });
    int Jt = 0;
    for (int k = 0; k < 200000; ++k) {
        if (k % 5000 == 4999) {
            probes.Restart();
            Jt = 0;
        }
        st.Step(++Jt);
        probes.Record(*st.s);
    }
    done = true;
    reader.join();
    admin.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_GT(copies.load(), 0);
}

}  // namespace
}  // namespace aerostep
