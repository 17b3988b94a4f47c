// The choice between a solver's team and its thread alone, fed with the step
// times of a quiet machine, of a competing load, and of a load that comes
// and goes.
#include "solver/team_choice.h"

#include <gtest/gtest.h>

#include <functional>

namespace aerostep {
namespace {

// Steps taken with times from `time(step, team)`; how many took the team,
// and the step after which the last way change happened.
struct Taken {
    int team = 0;
    int lastChange = 0;
};

Taken TakeSteps(int steps, const std::function<double(int, bool)>& time) {
    TeamChoice choice;
    Taken taken;
    bool previous = choice.Team();
    for (int k = 0; k < steps; ++k) {
        const bool team = choice.Team();
        if (team != previous) taken.lastChange = k;
        previous = team;
        taken.team += team ? 1 : 0;
        choice.Took(time(k, team));
    }
    return taken;
}

TEST(TeamChoice, AQuietMachineKeepsTheTeamAfterTheFirstStep) {
    // The team seven times faster, with a late step now and then.
    const Taken t = TakeSteps(2000, [](int k, bool team) {
        return (team ? 1e-3 : 7e-3) * (k % 97 == 0 ? 5.0 : 1.0);
    });
    EXPECT_EQ(t.team, 1999) << "only the first step alone";
}

TEST(TeamChoice, ALoadThatSlowsTheTeamBelowOneThreadLeavesItForTheThread) {
    const Taken t = TakeSteps(2000, [](int, bool team) { return team ? 1.8e-3 : 1.2e-3; });
    // A few trials of the team are the cost, each put off twice as long.
    EXPECT_LT(t.team, 2000 / 20);
    const Taken early = TakeSteps(60, [](int, bool team) { return team ? 1.8e-3 : 1.2e-3; });
    EXPECT_LT(early.lastChange, 60) << "it leaves the team within the first tens of steps";
}

TEST(TeamChoice, TheTeamComesBackWhenTheLoadGoes) {
    // Loaded for the first 600 steps, quiet after.
    const auto time = [](int k, bool team) {
        return k < 600 ? (team ? 1.8e-3 : 1.2e-3) : (team ? 0.3e-3 : 1.0e-3);
    };
    TeamChoice choice;
    int teamAfter = 0;
    for (int k = 0; k < 4000; ++k) {
        const bool team = choice.Team();
        if (k >= 3000) teamAfter += team ? 1 : 0;
        choice.Took(time(k, team));
    }
    EXPECT_EQ(teamAfter, 1000);
}

TEST(TeamChoice, ReadingsThatAreNoTimeChangeNothing) {
    TeamChoice choice;
    choice.Took(-1.0);
    choice.Took(1e300);
    EXPECT_FALSE(choice.Team()) << "still the first step, alone";
    choice.Took(2e-3);
    EXPECT_TRUE(choice.Team());
}

}  // namespace
}  // namespace aerostep
