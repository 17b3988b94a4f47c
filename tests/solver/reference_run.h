#pragma once

// Stored bit-exact references of the default problem: run N steps of a scheme
// through the solver loop, digest the whole field, and compare the digest
// with the one kept in tests/solver/reference/<scheme>.txt.
//
// A digest is FNV-1a (64 bit) over the bit patterns of the values, each taken
// as eight bytes, least significant first (the same on every machine): one
// digest per conserved array over every cell x = 0 .. XMax (outer), y = 0 ..
// YMax (inner), ghost and step cells included, and one over the four arrays
// followed by Jt, OutIndex, Time and m_dt. A few values are stored beside it
// as hexadecimal floats, so that a mismatch says where the field differs.
//
// Another test compares a variant of the run with the same files, e.g.
//   EXPECT_TRUE(MatchesReference(Harten, kReferenceSteps,
//       RunAndDigest(Harten, kReferenceSteps, [](FlowState&, Data& d) { ... })));
//
// With AEROSTEP_UPDATE_REFERENCES=1 in the environment reference_test
// rewrites the files instead of comparing (see reference/README.md), to be
// used only when a change of results is intended.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "solver/data.h"
#include "test_host.h"

#ifndef AEROSTEP_REFERENCE_DIR
#error "link the test with aerostep_reference_run, which names the reference directory"
#endif

namespace aerostep::testing {

inline constexpr int kReferenceSteps = 100;

class Fnv1a {
  public:
    void Add(std::uint64_t bits) {
        for (int k = 0; k < 8; ++k) {
            m_hash ^= (bits >> (8 * k)) & 0xff;
            m_hash *= 0x100000001b3ull;
        }
    }
    void Add(double value) { Add(std::bit_cast<std::uint64_t>(value)); }
    std::uint64_t Value() const { return m_hash; }

  private:
    std::uint64_t m_hash = 0xcbf29ce484222325ull;
};

// A cell and array whose value is stored beside the digest.
struct SampleSpec {
    const char* array;  // "rho", "rhoU", "rhoV" or "energy"
    int x, y;
};

// Where the samples lie in the default grid (240 x 80, the step's front face
// after column 49, its top at row 17): behind the bow shock before the step,
// at the step's corner, above the step and on the floor in front of it.
inline const std::vector<SampleSpec>& Samples() {
    static const std::vector<SampleSpec> samples = {
        {"rho", 40, 10},  {"rho", 49, 17},    {"rho", 60, 30},    {"rhoU", 45, 2},
        {"rhoV", 49, 25}, {"energy", 55, 18}, {"energy", 45, 30},
    };
    return samples;
}

inline const GridArray& Array(const FlowField& f, const std::string& name) {
    if (name == "rhoU") return f.rhoU;
    if (name == "rhoV") return f.rhoV;
    if (name == "energy") return f.energy;
    return f.rho;
}

// What a reference holds, as "key value" lines.
using ReferenceValues = std::map<std::string, std::string>;

inline std::string Hex(std::uint64_t v) {
    char text[24];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}
inline std::string HexFloat(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%a", v);
    return text;
}

// The digests, counters and samples of a state, in the keys of the file.
inline ReferenceValues Digest(const FlowState& s, double dt) {
    ReferenceValues out;
    Fnv1a all;
    for (const char* name : {"rho", "rhoU", "rhoV", "energy"}) {
        const auto& a = Array(s.field, name);
        Fnv1a one;
        for (int x = 0; x <= s.XMax; ++x) {
            for (int y = 0; y <= s.YMax; ++y) {
                one.Add(a[s.field.Idx(x, y)]);
                all.Add(a[s.field.Idx(x, y)]);
            }
        }
        out[std::string("digest.") + name] = Hex(one.Value());
    }
    all.Add(static_cast<std::uint64_t>(s.Jt.load()));
    all.Add(static_cast<std::uint64_t>(s.OutIndex));
    all.Add(s.Time.load());
    all.Add(dt);
    out["digest"] = Hex(all.Value());
    out["Jt"] = std::to_string(s.Jt.load());
    out["OutIndex"] = std::to_string(s.OutIndex);
    out["Time"] = HexFloat(s.Time);
    out["m_dt"] = HexFloat(dt);
    for (const SampleSpec& p : Samples()) {
        out[std::string(p.array) + "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")"] =
            HexFloat(Array(s.field, p.array)[s.field.Idx(p.x, p.y)]);
    }
    return out;
}

// The default problem with `method`, advanced by `steps` passes of the solver
// loop on the calling thread (each pass one time step, with its output
// instants); `configure` may set up the solver (say, its thread count) before
// the first step. Returns the digest, or an empty set if the run halted.
inline ReferenceValues RunAndDigest(int method, int steps = kReferenceSteps,
                                    const std::function<void(FlowState&, Data&)>& configure = {}) {
    auto state = std::make_unique<FlowState>();
    state->params.method = method;
    state->Reinitialise();
    SolverControl control;
    TestHost host(control);
    Data data(*state, control, host);
    if (configure) configure(*state, data);
    control.Running = 1;
    control.RunEvent.Set();
    while (state->Jt < steps) {
        const int before = state->Jt;
        data.Pass();
        if (!host.messages.empty() || state->Jt == before) {
            ADD_FAILURE() << MethodName(method) << ": the run halted at Jt=" << state->Jt
                          << (host.messages.empty() ? "" : ":\n" + host.messages[0]);
            return {};
        }
    }
    return Digest(*state, data.m_dt);
}

inline const char* SchemeFileName(int method) {
    switch (method) {
        case Godunov:
            return "godunov";
        case LaxWendroff:
            return "lax_wendroff";
        case Harten:
            return "harten";
    }
    return "unknown";
}

// A reference of the default problem, or of a variant of it: `variant` names
// the file's suffix ("refined2": the grid refined twice, 480 x 160) and says
// in the header what the problem is.
struct ReferenceVariant {
    const char* suffix = "";
    const char* problem = "the default problem (every parameter at its default)";
};

inline std::string ReferencePath(int method, const ReferenceVariant& variant = {}) {
    return std::string(AEROSTEP_REFERENCE_DIR) + "/" + SchemeFileName(method) + variant.suffix +
           ".txt";
}

inline ReferenceValues ReadReference(int method, const ReferenceVariant& variant = {}) {
    ReferenceValues out;
    std::ifstream in(ReferencePath(method, variant));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string key, value;
        if (words >> key >> value) out[key] = value;
    }
    return out;
}

inline bool UpdatingReferences() {
    const char* v = std::getenv("AEROSTEP_UPDATE_REFERENCES");
    return v && *v && std::string(v) != "0";
}

inline bool WriteReference(int method, int steps, const ReferenceValues& v,
                           const ReferenceVariant& variant = {}) {
    std::ofstream out(ReferencePath(method, variant));
    out << "# Aerostep reference: " << variant.problem
        << " with\n"
           "# the scheme \""
        << MethodName(method) << "\", after " << steps
        << " passes of the solver loop.\n"
           "# FNV-1a 64-bit digests over the bit patterns of the values (eight bytes each,\n"
           "# least significant first), every cell x = 0..XMax outer, y = 0..YMax inner,\n"
           "# ghost and step cells included: one per array, and \"digest\" over the four\n"
           "# arrays followed by Jt, OutIndex, Time and m_dt. Samples are single values\n"
           "# (hexadecimal floats) for the failure message. Regenerate only when a change of\n"
           "# results is intended: see README.md in this directory.\n";
    out << "steps " << steps << "\n";
    const char* const order[] = {"digest",      "digest.rho",    "digest.rhoU",
                                 "digest.rhoV", "digest.energy", "Jt",
                                 "OutIndex",    "Time",          "m_dt"};
    for (const char* key : order) out << key << " " << v.at(key) << "\n";
    for (const auto& [key, value] : v) {
        if (key.find('(') != std::string::npos) out << key << " " << value << "\n";
    }
    return static_cast<bool>(out);
}

// The state after `steps` passes, as `actual` digests it, is the stored one
// bit for bit. On a mismatch the message lists every entry that differs.
inline ::testing::AssertionResult MatchesReference(int method, int steps,
                                                   const ReferenceValues& actual,
                                                   const ReferenceVariant& variant = {}) {
    const ReferenceValues stored = ReadReference(method, variant);
    const std::string path = ReferencePath(method, variant);
    if (stored.empty())
        return ::testing::AssertionFailure()
               << "no reference in " << path << " (AEROSTEP_UPDATE_REFERENCES=1 writes it)";
    if (stored.count("steps") == 0 || stored.at("steps") != std::to_string(steps))
        return ::testing::AssertionFailure() << path << " holds another number of steps";
    std::ostringstream diff;
    for (const auto& [key, value] : actual) {
        const auto it = stored.find(key);
        const std::string want = it == stored.end() ? "(missing)" : it->second;
        if (want != value) diff << "\n  " << key << ": stored " << want << ", computed " << value;
    }
    if (diff.str().empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << MethodName(method) << " after " << steps
                                         << " steps differs from " << path << ":" << diff.str();
}

}  // namespace aerostep::testing
