// The default problem after 100 time steps of each scheme, bit for bit
// against the digest stored in tests/solver/reference/. Any change of a
// scheme's results, however small, fails here; a run with
// AEROSTEP_UPDATE_REFERENCES=1 rewrites the references instead (only when
// the change is intended).
#include <gtest/gtest.h>

#include "solver/data.h"
#include "tests/solver/reference_run.h"

namespace aerostep {
namespace {

class ReferenceTest : public ::testing::TestWithParam<int> {};

TEST_P(ReferenceTest, DefaultProblemMatchesTheStoredDigest) {
    const int method = GetParam();
    const testing::ReferenceValues digest = testing::RunAndDigest(method);
    ASSERT_FALSE(digest.empty());
    if (testing::UpdatingReferences()) {
        ASSERT_TRUE(testing::WriteReference(method, testing::kReferenceSteps, digest))
            << "cannot write " << testing::ReferencePath(method);
        GTEST_SKIP() << "reference rewritten: " << testing::ReferencePath(method);
    }
    EXPECT_TRUE(testing::MatchesReference(method, testing::kReferenceSteps, digest));
}

// The same digests from a solver whose team shares every sweep it can
// (Lax-Wendroff's too, which runs on the solver thread by default).
TEST_P(ReferenceTest, EveryTeamSizeGivesTheStoredDigest) {
    const int method = GetParam();
    if (testing::UpdatingReferences()) GTEST_SKIP() << "references are being rewritten";
    for (const int threads : {2, 3, 8}) {
        const testing::ReferenceValues digest =
            testing::RunAndDigest(method, testing::kReferenceSteps, [&](FlowState&, Data& data) {
                data.SetThreads(threads);
                testing::ShareEverySweep(data);
            });
        EXPECT_TRUE(testing::MatchesReference(method, testing::kReferenceSteps, digest))
            << threads << " threads";
    }
}

INSTANTIATE_TEST_SUITE_P(Schemes, ReferenceTest, ::testing::Values(Godunov, LaxWendroff, Harten),
                         [](const auto& info) { return testing::SchemeFileName(info.param); });

}  // namespace
}  // namespace aerostep
