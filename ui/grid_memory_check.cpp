/*
 * Estimates the bytes a run on a grid takes, and words a refusal when they exceed the memory
 * available. The steps are separate: DesktopGridBytes gives a size, MemoryAvailableNow a budget,
 * and GridMemoryRefusal compares the two numbers it is handed without asking the system itself.
 * The state shared between calls is the replaceable memory source, a static without a lock.
 */
#include "ui/grid_memory_check.h"

#include <cstdio>
#include <thread>

#include "display/quantities.h"
#include "platform/memory_info.h"
#include "solver/grid_memory.h"

namespace aerostep {

namespace {

MemorySource& Source() {
    static MemorySource source;
    return source;
}

// "2.1 GB", "350 MB"; Russian with a decimal comma.
std::string Amount(double bytes, bool russian) {
    // Room for the longest result: the largest 64-bit count prints as 18446744073.7 plus the unit,
    // well under 32 bytes.
    char text[32];
    if (bytes >= 1e9)
        std::snprintf(text, sizeof text, russian ? "%.1f ГБ" : "%.1f GB", bytes / 1e9);
    else
        std::snprintf(text, sizeof text, russian ? "%.0f МБ" : "%.0f MB", bytes / 1e6);
    std::string s = text;
    if (russian)
        if (const auto dot = s.find('.'); dot != std::string::npos) s[dot] = ',';
    return s;
}

}  // namespace

std::uint64_t DesktopGridBytes(int Nx, int Ny, int threads) {
    if (threads <= 0) threads = static_cast<int>(std::thread::hardware_concurrency());
    const std::uint64_t field = FieldBytes(Nx, Ny);
    // A display data holds nine fields of one value a cell, the state four.
    const std::uint64_t display = field * kQuantityCount / 4;
    return SolverBytes(Nx, Ny, threads) + field + 3 * display;
}

std::string GridMemoryRefusal(int Nx, int Ny, std::uint64_t need, const MemoryBudget& available,
                              bool russian) {
    // A need equal to the budget still fits; the empty string means there is no refusal.
    if (available.bytes == 0 || need <= available.bytes) return {};
    const std::string grid = std::to_string(Nx) + (russian ? " × " : " x ") + std::to_string(Ny);
    const double n = static_cast<double>(need), a = static_cast<double>(available.bytes);
    const char* under = "";
    switch (available.limit) {
        case MemoryLimit::Machine:
            break;
        case MemoryLimit::Cgroup:
            under = russian ? " в пределах ограничения памяти контрольной группы (cgroup)"
                            : " under the memory limit of its cgroup";
            break;
        case MemoryLimit::AddressSpace:
            under = russian ? " в пределах ограничения адресного пространства (ulimit -v)"
                            : " under the address-space limit (ulimit -v)";
            break;
        case MemoryLimit::DataSize:
            under = russian ? " в пределах ограничения сегмента данных (ulimit -d)"
                            : " under the data-size limit (ulimit -d)";
            break;
    }
    if (!russian)
        return "the grid " + grid + " needs about " + Amount(n, false) +
               " of memory, more than the " + Amount(a, false) + " available" + under;
    return "Для сетки " + grid + " нужно около " + Amount(n, true) + " свободной памяти, а" +
           under + " доступно " + Amount(a, true) + ".\n\nСледует выбрать сетку меньше";
}

void SetMemorySource(MemorySource source) {
    Source() = std::move(source);
}

MemoryBudget MemoryAvailableNow() {
    // The source is looked up at each call, so a replacement counts from the next call on.
    return Source() ? Source()() : AvailableMemory();
}

}  // namespace aerostep
