#include "solver/team_pace.h"

#include <gtest/gtest.h>

namespace aerostep {
namespace {

// Runs `steps` steps through the pace, a step on one member taking `one`
// seconds and one on the team `team`; counts the steps on one member.
int StepsOnOne(TeamPace& pace, int policy, int steps, double one, double team) {
    int onOne = 0;
    for (int i = 0; i < steps; ++i) {
        const int members = pace.Members(policy);
        EXPECT_TRUE(members == 1 || members == policy);
        onOne += members == 1;
        pace.Took(members == 1 ? one : team);
    }
    return onOne;
}

TEST(TeamPace, AFastTeamKeepsItsMembersAndTrialsGrowRare) {
    TeamPace pace;
    // The first steps run on the team; the trials take two steps on one
    // member each, ever rarer.
    EXPECT_EQ(StepsOnOne(pace, 8, TeamPace::kFirstWait, 1.0, 0.25), 0);
    const int early = StepsOnOne(pace, 8, 200, 1.0, 0.25);
    const int late = StepsOnOne(pace, 8, 4000, 1.0, 0.25);
    EXPECT_GT(early, 0);
    EXPECT_LT(late * 200, early * 4000);  // a smaller share than early on
    // No more than the trials at the longest wait, and those at the shorter
    // waits on the way there.
    EXPECT_LE(late, (4000 / TeamPace::kLongestWait + 3) * TeamPace::kTrialSteps);
}

TEST(TeamPace, ATeamSlowerThanOneMemberGivesWayAndComesBackWhenFaster) {
    TeamPace pace;
    StepsOnOne(pace, 4, 100, 1.0, 0.3);
    // The cores are taken: after the next trial the steps go on one member,
    // but for the team's trial steps.
    const int loaded = StepsOnOne(pace, 4, 2000, 1.0, 30.0);
    EXPECT_GT(loaded, 2000 * 9 / 10);
    // The cores are back: the team takes over at its next trial.
    StepsOnOne(pace, 4, 2 * TeamPace::kLongestWait, 1.0, 0.3);
    EXPECT_LE(StepsOnOne(pace, 4, 500, 1.0, 0.3), 2 * TeamPace::kTrialSteps);
}

TEST(TeamPace, OneMemberOrANewPolicyStartsAnew) {
    TeamPace pace;
    StepsOnOne(pace, 4, 200, 1.0, 30.0);
    EXPECT_EQ(pace.Members(4), 1);
    // A policy of one member never tries a team; a new policy starts on its
    // team, as after Restart.
    EXPECT_EQ(StepsOnOne(pace, 1, 100, 1.0, 30.0), 100);
    EXPECT_EQ(pace.Members(6), 6);
    pace.Took(30.0);
    StepsOnOne(pace, 6, 200, 1.0, 30.0);
    pace.Restart();
    EXPECT_EQ(pace.Members(6), 6);
}

}  // namespace
}  // namespace aerostep
