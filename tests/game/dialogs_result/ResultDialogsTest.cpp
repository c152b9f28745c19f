// What follows the level-passed dialog.

#include <gtest/gtest.h>

#include "game/dialogs/result/ResultDialogs.h"

namespace {

// The starting point that passes all the gates and earns the red bag: 4 passes is a multiple of 2.
// Each case then changes only what it is about.
LevelUpFacts Eligible() {
    LevelUpFacts f;
    f.adsOn = true;
    f.passLevel = 5;
    f.signedToday = true;
    f.passCount = 4;
    f.passRvShow = 2;
    return f;
}

TEST(LevelUpFollowUpTest, GatesThenSignInThenPassRedBag) {
    struct Case {
        const char* name;
        // A plain function pointer is enough, as the lambdas in the table capture nothing.
        void (*change)(LevelUpFacts&);
        PanelName expected;
    };
    // Several cases also clear signedToday. Without their gate they would answer Panel_Signin, so
    // None proves the gate comes before the sign-in. The unsigned case uses 5 passes, where no red
    // bag is due.
    const Case cases[] = {
        {"eligible, a multiple of pass_rv_show", [](LevelUpFacts&) {}, PanelName::Panel_RedBag},
        {"not a multiple", [](LevelUpFacts& f) { f.passCount = 5; }, PanelName::None},
        {"pass_rv_show 0 never", [](LevelUpFacts& f) { f.passRvShow = 0; f.passCount = 0; }, PanelName::None},
        {"pass_rv_show -1 always", [](LevelUpFacts& f) { f.passRvShow = -1; f.passCount = 7; }, PanelName::Panel_RedBag},
        {"not signed in today", [](LevelUpFacts& f) { f.signedToday = false; f.passCount = 5; }, PanelName::Panel_Signin},
        {"first passed level", [](LevelUpFacts& f) { f.passLevel = 1; f.signedToday = false; }, PanelName::None},
        {"ads off", [](LevelUpFacts& f) { f.adsOn = false; f.signedToday = false; }, PanelName::None},
        {"black-listed", [](LevelUpFacts& f) { f.blackUser = true; }, PanelName::None},
        {"risk flagged", [](LevelUpFacts& f) { f.normalUser = false; }, PanelName::None},
        {"videos used up", [](LevelUpFacts& f) { f.rvUsedUp = true; f.signedToday = false; }, PanelName::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so no change carries over to the next.
        LevelUpFacts f = Eligible();
        c.change(f);
        EXPECT_EQ(LevelUpFollowUp(f), c.expected);
    }
}

TEST(LevelUpFollowUpTest, PassRvShowOfThreeOffersTheBagEveryThirdPass) {
    LevelUpFacts f = Eligible();
    // signedToday stays true from Eligible, so the sign-in never takes the place of the bag and
    // only the multiples of 3 decide.
    f.passRvShow = 3;
    std::vector<int> offered;
    for (int pass = 1; pass <= 9; ++pass) {
        f.passCount = pass;
        if (LevelUpFollowUp(f) == PanelName::Panel_RedBag) offered.push_back(pass);
    }
    EXPECT_EQ(offered, (std::vector<int>{3, 6, 9}));
}

}  // namespace
