#pragma once

// Probes: points of the channel whose nine quantities the solver thread
// records after every time step, in a ring of the last steps per probe.
//
// Threads. One mutex guards the whole set. The solver thread takes it once
// per step to record (Record) and at a reset (Restart); any other thread
// takes it to add, remove, list and read probes. A reader copies under it
// only the samples it does not hold yet, and grows or trims its copy with
// the mutex released, so the solver waits at most for that copy. The rings
// are allocated by Add (never during a step), also outside the mutex, and
// live as long as the set.
//
// Placing. Add only stores the point; the solver thread finds its cell
// (LocateCell on the grid of the state) at its next Record, and again after
// every Restart, so a probe always reads the grid the solver computes on. A
// point that lies outside the fluid of that grid records nothing until a
// later Restart places it in the fluid.
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "solver/cell_quantities.h"
#include "solver/flow_state.h"
#include "solver/grid_geometry.h"

namespace aerostep {

// Steps a probe's history holds by default, and the most probes of a set.
inline constexpr int kProbeHistory = 100000;
inline constexpr int kMaxProbes = 16;

// One recorded step: its number, the process time after it and the nine
// quantities of the probe's cell, indexed by Jg (R, P, E, M, H, S, |U|, Ux, Uy),
// as CellQuantities gives them.
struct ProbeSample {
    int Jt = 0;
    double Time = 0.0;
    std::array<double, 9> values{};
};

enum class ProbeStatus {
    Waiting,    // added or restarted; placed at the solver's next Record
    Recording,  // placed in a fluid cell
    Outside,    // its point is not in the fluid of the current grid
};

struct ProbeInfo {
    int id = 0;
    double x = 0.0, y = 0.0;  // the point as added
    ProbeStatus status = ProbeStatus::Waiting;
    int cellX = 0, cellY = 0;  // its cell (array indices) while Recording
};

// A reader's copy of one probe's history, brought up to date by
// ProbeSet::Read.
struct ProbeHistory {
    ProbeInfo info;
    std::vector<ProbeSample> samples;  // oldest first, at most the set's capacity
    // Where the copy stands: the history it belongs to (a new one begins at
    // every Add and Restart; 0: none) and the count of samples recorded in
    // that history when it was taken.
    std::uint64_t epoch = 0;
    std::uint64_t next = 0;
};

class ProbeSet {
  public:
    // `capacity`: steps each probe keeps, 1 or more.
    explicit ProbeSet(int capacity = kProbeHistory);
    ProbeSet(const ProbeSet&) = delete;
    ProbeSet& operator=(const ProbeSet&) = delete;
    ~ProbeSet();

    int Capacity() const { return m_capacity; }

    // Any thread but the solver's. Add returns the new probe's id (1 or
    // more, never reused), or 0 when kMaxProbes probes are in use or the
    // point is not a pair of finite numbers (whether it lies in the fluid is
    // checked against the grid with LocateCell, by the caller for its
    // message, and by the solver thread when it places the probe). Remove
    // returns false for an id that is not a probe; RemoveAll removes every one.
    int Add(double x, double y);
    bool Remove(int id);
    void RemoveAll();

    // Any thread. The probes in the order of their ids; one probe.
    std::vector<ProbeInfo> List() const;
    bool Info(int id, ProbeInfo& out) const;

    // Any thread: brings `h` up to date with probe `id`. When h holds an
    // earlier part of the probe's history since its last restart, the new
    // samples are appended (and the oldest dropped beyond the capacity);
    // otherwise h is replaced by every sample held. Returns false, h emptied,
    // when `id` is not a probe.
    bool Read(int id, ProbeHistory& h) const;

    // The solver thread, after a time step: places the waiting probes and
    // appends a sample of every recording one from the state. No allocation,
    // a few hundred nanoseconds for a few probes.
    void Record(const FlowState& state);
    // The solver thread, at a reset: empties every history; the probes are
    // placed anew at the next Record.
    void Restart();

  private:
    struct Slot;
    Slot* FindSlot(int id);
    const Slot* FindSlot(int id) const;

    const int m_capacity;
    mutable std::mutex m_mutex;  // guards everything below
    std::array<std::unique_ptr<Slot>, kMaxProbes> m_slots;
    int m_lastId = 0;
    std::uint64_t m_lastToken = 0;  // the last history begun (ProbeHistory::epoch)
};

// The nine quantities of a cell state in the order of ProbeSample::values.
std::array<double, 9> QuantityValues(const CellValues& c);

}  // namespace aerostep
