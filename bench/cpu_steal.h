// The share of the machine's processor time that its host took away while a
// benchmark ran: the steal time of /proc/stat over the steal and the busy
// time together. On a virtual machine whose cores are shared on the host it
// grows with the threads in use; a speed-up measured while it is large says
// more of the host than of the program, so the benchmarks report it beside
// their times.
#pragma once

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

namespace aerostep::bench {

struct CpuTimes {
    double busy = 0;   // user, nice, system, irq, softirq
    double steal = 0;  // the host ran something else while a processor had work
    bool known = false;
};

// The machine's counters since boot, in clock ticks; unknown without
// /proc/stat or without its steal column.
inline CpuTimes ReadCpuTimes() {
    CpuTimes t;
    std::ifstream in("/proc/stat");
    std::string line;
    if (!std::getline(in, line)) return t;
    std::istringstream fields(line);
    std::string name;
    double user, nice, system, idle, iowait, irq, softirq, steal;
    if (!(fields >> name >> user >> nice >> system >> idle >> iowait >> irq >> softirq >> steal) ||
        name != "cpu")
        return t;
    t.busy = user + nice + system + irq + softirq;
    t.steal = steal;
    t.known = true;
    return t;
}

// Measures from its construction on.
class StealMeter {
  public:
    StealMeter() : m_start(ReadCpuTimes()) {}
    void Restart() { m_start = ReadCpuTimes(); }
    // The stolen share of the time since, 0 ... 1; -1 when unknown.
    double Share() const {
        const CpuTimes now = ReadCpuTimes();
        if (!m_start.known || !now.known) return -1;
        const double busy = now.busy - m_start.busy, steal = now.steal - m_start.steal;
        return busy + steal > 0 ? steal / (busy + steal) : 0.0;
    }

  private:
    CpuTimes m_start;
};

// The counter "steal": the share since `meter` started, where it is known.
inline void ReportSteal(benchmark::State& st, const StealMeter& meter) {
    const double share = meter.Share();
    if (share >= 0) st.counters["steal"] = share;
}

}  // namespace aerostep::bench
