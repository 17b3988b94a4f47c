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

INSTANTIATE_TEST_SUITE_P(Schemes, ReferenceTest, ::testing::Values(Godunov, LaxWendroff, Harten),
                         [](const auto& info) { return testing::SchemeFileName(info.param); });

}  // namespace
}  // namespace aerostep
