#include "solver/team_pace.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace aerostep {
namespace {

// Runs `steps` steps through the pace, a step on m members taking
// seconds(m); counts the steps on each number of members.
std::map<int, int> Steps(TeamPace& pace, int policy, int steps,
                         const std::function<double(int)>& seconds) {
    std::map<int, int> on;
    for (int i = 0; i < steps; ++i) {
        const int members = pace.Members(policy);
        EXPECT_GE(members, 1);
        EXPECT_LE(members, policy);
        ++on[members];
        pace.Took(seconds(members));
    }
    return on;
}

// A wavefront that gains up to 4 members and loses beyond them.
double BestAtFour(int members) {
    return members <= 4 ? 1.0 / members : 0.25 + 0.02 * (members - 4);
}
double FastestTeam(int members) {
    return 1.0 / members;
}
double SlowTeam(int members) {
    return members == 1 ? 1.0 : 30.0;
}

TEST(TeamPace, AFastTeamKeepsItsMembersAndTrialsGrowRare) {
    TeamPace pace;
    // The first steps run on the policy's members; the trials take two
    // steps on its first halving, slower, and two on one member; ever rarer.
    EXPECT_EQ(Steps(pace, 8, TeamPace::kFirstWait, FastestTeam)[8], TeamPace::kFirstWait);
    const auto early = Steps(pace, 8, 200, FastestTeam);
    const auto late = Steps(pace, 8, 4000, FastestTeam);
    EXPECT_GT(early.at(4), 0);
    EXPECT_EQ(early.at(1), early.at(4));
    EXPECT_EQ(early.count(2) + late.count(2), 0U);
    const int lateOff = 4000 - late.at(8);
    EXPECT_LT(lateOff * 200, (200 - early.at(8)) * 4000);  // a smaller share than early on
    // No more than the trials at the longest wait, and those at the shorter
    // waits on the way there.
    EXPECT_LE(lateOff, (4000 / TeamPace::kLongestWait + 3) * 2 * TeamPace::kTrialSteps);
}

TEST(TeamPace, TheStepsGoOnTheFastestNumberOfMembersNotOnMore) {
    TeamPace pace;
    Steps(pace, 15, 100, BestAtFour);
    // 15 is tried as 15, 8, 4 and 2, 2 being slower, then 1; 4 wins, so
    // the team of 15 takes no more than its trial steps.
    const auto on = Steps(pace, 15, 3000, BestAtFour);
    EXPECT_GT(on.at(4), 3000 * 9 / 10);
    EXPECT_EQ(on.at(2), on.at(1));
    EXPECT_EQ(on.count(3), 0U);  // only the halvings
    EXPECT_EQ(pace.Chosen(15), 4);
    EXPECT_EQ(pace.Chosen(14), 14);  // another policy has had no trial
}

// Under a heavy load every team is far slower than one member, the larger
// ones less so than the smaller.
double LoadedTeam(int members) {
    return members == 1 ? 1.0 : 30.0 - members;
}

TEST(TeamPace, OneMemberIsWeighedEvenWhenAHalvingIsSlower) {
    TeamPace pace;
    const auto on = Steps(pace, 15, 2000, LoadedTeam);
    EXPECT_GT(on.at(1), 2000 * 9 / 10);
    EXPECT_EQ(on.count(4) + on.count(2), 0U);  // 8 slower than 15 ends the halvings
}

TEST(TeamPace, ATeamSlowerThanOneMemberGivesWayAndComesBackWhenFaster) {
    TeamPace pace;
    Steps(pace, 4, 100, FastestTeam);
    // The cores are taken: after the next trial the steps go on one member,
    // but for the trial steps.
    const auto loaded = Steps(pace, 4, 2000, SlowTeam);
    EXPECT_GT(loaded.at(1), 2000 * 9 / 10);
    // The cores are back: the team takes over at its next trial.
    Steps(pace, 4, 2 * TeamPace::kLongestWait, FastestTeam);
    const auto back = Steps(pace, 4, 500, FastestTeam);
    EXPECT_GE(back.at(4), 500 - 2 * 2 * TeamPace::kTrialSteps);
}

TEST(TeamPace, OneMemberOrANewPolicyStartsAnew) {
    TeamPace pace;
    Steps(pace, 4, 200, SlowTeam);
    EXPECT_EQ(pace.Members(4), 1);
    // A policy of one member never tries a team; a new policy starts on its
    // members, as after Restart.
    EXPECT_EQ(Steps(pace, 1, 100, SlowTeam)[1], 100);
    EXPECT_EQ(pace.Members(6), 6);
    pace.Took(30.0);
    Steps(pace, 6, 200, SlowTeam);
    pace.Restart();
    EXPECT_EQ(pace.Members(6), 6);
}

}  // namespace
}  // namespace aerostep
