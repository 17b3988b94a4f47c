// The default problem run to Lt = 4 on the solver thread with Godunov's and
// Harten's schemes: the run pauses itself after the step that passes Lt,
// with finite values everywhere and no failure message.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include "solver/data.h"
#include "test_host.h"

namespace aerostep {
namespace {

// The parameter is the scheme number stored in params.method, so each scheme gets its own full
// run.
class DefaultRunTest : public ::testing::TestWithParam<int> {};

TEST_P(DefaultRunTest, RunsToLtAndPauses) {
    auto state = std::make_unique<FlowState>();
    state->params.method = GetParam();
    state->Reinitialise();
    SolverControl control;
    testing::TestHost host(control);
    Data data(*state, control, host);

    // Running and RunEvent are both set before Resume, so the run is already requested when the
    // solver is resumed.
    control.Running = 1;
    control.RunEvent.Set();
    data.Resume();
    const bool ended =
        host.WaitFor([&] { return host.pausePressed > 0 || !host.messages.empty(); }, 600);
    // Shutdown precedes the first ASSERT, which returns from the test on failure, and the reads of
    // the field below.
    data.Shutdown();
    ASSERT_TRUE(ended) << "the run neither ended nor failed";

    std::printf("%s: Jt=%i Time=%.4f, %s\n", MethodName(GetParam()), state->Jt.load(),
                state->Time.load(),
                host.messages.empty() ? "paused at the end" : host.messages[0].c_str());
    ASSERT_TRUE(host.messages.empty()) << "halted at Jt=" << state->Jt << ":\n" << host.messages[0];
    EXPECT_GT(state->Time, state->params.Lt);
    // Time - m_dt is the time before the last step: with Lt = 4, Time = 4.003 and m_dt = 0.005
    // give 3.998 and pass, while 4.006 gives 4.001, one step too many.
    EXPECT_LE(state->Time - data.m_dt, state->params.Lt) << "ran past the step that passed Lt";
    EXPECT_EQ(control.Running, 0);
    const FlowField& f = state->field;
    for (int x = 0; x <= state->XMax; ++x) {
        for (int y = 0; y <= state->YMax; ++y) {
            const int i = f.Idx(x, y);
            ASSERT_TRUE(std::isfinite(f.rho[i]) && std::isfinite(f.rhoU[i]) &&
                        std::isfinite(f.rhoV[i]) && std::isfinite(f.energy[i]))
                << "cell " << x << ", " << y;
            // The finiteness check alone would accept a zero or negative density.
            ASSERT_GT(f.rho[i], 0) << "cell " << x << ", " << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Schemes, DefaultRunTest, ::testing::Values(Godunov, Harten),
                         [](const auto& info) {
                             // Any value but Godunov is named Harten; a third scheme needs its own
                             // branch, as test names must be unique.
                             return info.param == Godunov ? "Godunov" : "Harten";
                         });

}  // namespace
}  // namespace aerostep
