// The counter played in real frames: arrivals, deliveries, cheering and angry departures,
// moves, pause, level changes.
#include "game/core/customer/ControlCustomer.h"

#include <algorithm>
#include <array>

#include "engine/anim/SkeletonAnimation.h"
#include "engine/scene/SpriteRenderer.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/core/customer/FlayTrack.h"
#include "game/data/UserNetData.h"
#include "game/framework/msg/MsgDispatcher.h"
#include "game/framework/msg/MsgNames.h"
#include "game/services/DotManager.h"
#include "tests/game/core_customer/CounterFixture.h"

namespace {

using A = AnimationType;

// Returns copies in the order the events were sent, so a caller may index them by position and
// keep them after the record is cleared. The name must match exactly.
std::vector<DotManager::SentEvent> eventsNamed(const std::string& name) {
    std::vector<DotManager::SentEvent> out;
    for (const auto& e : DotManager::Instance().sentEvents())
        if (e.name == name) out.push_back(e);
    return out;
}

// A customer belongs to its place, as a child of that node, before it has walked there. The walk
// only brings its local x from a positive value down to the place.
TEST_F(CounterTest, ThreeCustomersWalkInPointEightSecondsApartToThePlacesLeftToRight) {
    start();
    std::array<Customer*, 3> c{};
    std::array<float, 3> firstX{};
    for (int i = 0; i < 3; ++i) {
        c[i] = control_->WaitingCustomer(i);
        ASSERT_NE(c[i], nullptr) << "place " << i;
        EXPECT_EQ(c[i]->node().parent()->name(), "Pos_" + std::to_string(i));
        firstX[i] = c[i]->node().localPosition().x;
        EXPECT_GT(firstX[i], 0) << "customers come in from the right";
    }
    // -1 marks a customer that has not moved yet. The first frame that finds it left of its
    // starting x stores the time, once, so the gaps between the entries are the gaps between
    // departures: about 0, 0.8 and 1.6 s.
    std::array<double, 3> setOff{-1, -1, -1};
    double t0 = engine().time();
    for (int f = 0; f < 360; ++f) {
        engine().stepFrames(1);
        for (int i = 0; i < 3; ++i)
            if (setOff[i] < 0 && c[i]->node().localPosition().x < firstX[i]) setOff[i] = engine().time() - t0;
    }
    EXPECT_NEAR(setOff[0], 0.0, 0.05);
    EXPECT_NEAR(setOff[1] - setOff[0], 0.8, 0.04);
    EXPECT_NEAR(setOff[2] - setOff[1], 0.8, 0.04);
    ASSERT_TRUE(queueStanding());
    float x0 = c[0]->node().position().x, x1 = c[1]->node().position().x, x2 = c[2]->node().position().x;
    EXPECT_FLOAT_EQ(x0, counter::kFirstPlaceX);
    EXPECT_FLOAT_EQ(x1 - x0, counter::kPlaceSpacing);
    EXPECT_FLOAT_EQ(x2 - x1, counter::kPlaceSpacing);
    // Arrivals pass through MoveObj, so a leftover child here would be a customer that never got a
    // place.
    EXPECT_EQ(control_->MoveObj->childCount(), 0u);
    // The anchors of the coin showers stand on the places.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(control_->Anchor(i)->position(), control_->Place(i)->position());
}

TEST_F(CounterTest, ServableAndWaitingFromTheFirstFrameWhileStillWalking) {
    start();
    // Place 2 is the last to set off, about 1.6 s after the first, so after the half second below
    // it is sure to be short of its place while its patience has already dropped.
    Customer& c = at(2);
    EXPECT_TRUE(c.isopnRemove);
    EXPECT_EQ(c.NowAnimtion, A::等待);
    EXPECT_EQ(c.mspin->currentAnimation(), "animation02");
    float before = c.Seconds;
    engine().step(0.5);
    EXPECT_GT(c.node().localPosition().x, 0) << "still on its way";
    EXPECT_LT(c.Seconds, before) << "patience already runs";
}

// A unit is booked twice: the owed number falls when it is sent, the shown number when it lands.
// The unit that completes an order leaves the shown number alone, so an order of 2 that gets both
// units ends with 0 owed and 1 shown.
struct DeliveryCase {
    const char* name;
    std::array<std::array<int, 2>, 3> orders;  // (kind, units) at places 0..2
    std::vector<int> units;                    // kinds delivered, in order
    std::array<int, 3> owed;                   // CommodityNumber afterwards
    std::array<int, 3> shown;                  // units shown after the flights landed
    bool lastTaken;                            // the last unit's effect is flying
};

TEST_F(CounterTest, AUnitGoesToTheFirstWaitingCustomerThatStillWantsItsKind) {
    const DeliveryCase cases[] = {
        {"skips a left customer wanting other goods", {{{2, 2}, {1, 2}, {1, 2}}}, {1}, {2, 1, 2}, {2, 1, 2}, true},
        {"fills the left order before the next", {{{1, 2}, {3, 2}, {1, 2}}}, {1, 1, 1}, {0, 2, 1}, {1, 2, 1}, true},
        {"a complete order takes no more", {{{1, 1}, {1, 3}, {4, 1}}}, {1, 1}, {0, 2, 1}, {1, 2, 1}, true},
        {"goods nobody wants", {{{1, 2}, {2, 2}, {3, 2}}}, {4}, {2, 2, 2}, {2, 2, 2}, false},
    };
    start();
    fillQueue();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // The orders and the waiting state are written over whatever the queue drew for itself, so
        // the outcome depends on the table row alone.
        for (int i = 0; i < 3; ++i) {
            order(i, k.orders[i][0], k.orders[i][1]);
            at(i).NowAnimtion = A::等待;
        }
        engine::Node* fx = nullptr;
        // The units are sent back to back with no frame between them, so the choice of customer
        // must rest on what is owed, not on what has landed. With three units of kind 1 for an
        // order of 2 at place 0, the third goes on to place 2. Only the last effect is kept for
        // the checks.
        for (int kind : k.units) fx = deliver(kind);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(at(i).CommodityNumber, k.owed[i]) << "place " << i;
        ASSERT_NE(fx, nullptr);
        EXPECT_EQ(fx->activeSelf(), k.lastTaken) << "an unwanted unit goes back to the pool at once";
        // Land the flights but stop before a served customer walks off.
        engine().step(0.5);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(at(i).ShownNumber(), k.shown[i]) << "place " << i;
        EXPECT_FALSE(fx->activeSelf()) << "a landed effect is back in the pool";
        // Start the next case from a fresh queue.
        start();
        fillQueue();
    }
}

TEST_F(CounterTest, AUnitFliesToTheBubblePictureAtMostPointSevenAStep) {
    start();
    fillQueue();
    order(1, 2, 3);
    engine::Node* fx = deliver(2);
    engine::Node& goods = *at(1).Taskimg.get();
    auto* track = fx->getComponent<FlayTrack>();
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->Target(), &goods);
    engine::Vec3 last = fx->position();
    bool arrived = false;
    // The flight is over when the effect switches itself off. The limit of 60 frames turns a unit
    // that never lands into a failed check instead of an endless loop.
    for (int f = 0; f < 60 && !arrived; ++f) {
        engine().stepFrames(1);
        engine::Vec3 now = fx->position();
        // One frame holds at most one or two physics steps of 0.02 s.
        EXPECT_LE((now - last).length(), 2 * FlayTrack::kStep + 1e-4f);
        last = now;
        arrived = !fx->activeSelf();
    }
    EXPECT_TRUE(arrived);
    // It lands on the picture (which the pulse then starts to move a little).
    EXPECT_NEAR(fx->position().x, goods.position().x, 0.03f);
    EXPECT_NEAR(fx->position().y, goods.position().y, 0.03f);
    // One of three units has landed, so 2 are shown and the ordinary sound plays; the other sound
    // belongs to the unit that completes an order.
    EXPECT_EQ(at(1).ShownNumber(), 2);
    EXPECT_EQ(played("taskjian"), 1);
    EXPECT_EQ(played("taskok"), 0);
    // The bubble pulses to 1.3 and back.
    engine::Node& bubble = *at(1).NeedCommodity.get();
    // The pulse is sampled twice: 0.25 s in, close to its peak, and 0.6 s in, when the scale must
    // be back at exactly 1.
    engine().step(0.25);
    EXPECT_GT(bubble.localScale().x, 1.2f);
    engine().step(0.35);
    EXPECT_FLOAT_EQ(bubble.localScale().x, 1.f);
}

// Serving runs in three stages: sending the last unit books the order, its landing starts the
// cheer, and 1.5 s later the customer leaves its place and the queue closes up. The checks follow
// that order, so the steps between them must stay inside these limits.
TEST_F(CounterTest, ACompleteOrderCheersLeavesACoinShowerAndTheQueueMovesUp) {
    start();
    fillQueue();
    Customer* served = &at(0);
    Customer* second = &at(1);
    Customer* third = &at(2);
    // The reference turns false once the node is destroyed. The raw pointer does not, so it must
    // not be followed after the walk out.
    engine::NodeRef servedNode = &served->node();
    IMsgReceiver listener;
    int moneyTips = 0;
    MsgDispatcher::RegisterMsg(&listener, msg::MoneyTip, VoidDelegate::WithParams(&listener, [&](const ParamList&) { ++moneyTips; }));
    order(0, 3, 2);
    deliver(3);
    deliver(3);
    EXPECT_EQ(control_->CompleteCustomer, 1) << "counted when the last unit is sent";
    EXPECT_NE(served->NowAnimtion, A::跳跃) << "the cheer waits for the unit to land";
    engine().step(0.5);

    EXPECT_EQ(served->NowAnimtion, A::跳跃);
    EXPECT_EQ(played("taskjian"), 1) << "the first unit";
    EXPECT_EQ(played("taskok"), 1) << "the unit that completed the order";
    EXPECT_EQ(moneyTips, 1);
    EXPECT_EQ(served->mspin->currentAnimation(), "animation03");
    EXPECT_EQ(control_->Shopowner->currentAnimation(), "animation03");
    EXPECT_TRUE(served->CheckSign->activeSelf());
    EXPECT_FALSE(served->NeedCommodity->find("Canvas")->activeSelf());
    engine::Node* shower = control_->Anchor(0)->child(0);
    ASSERT_NE(shower, nullptr) << "coin shower at the anchor of place 0";
    EXPECT_EQ(shower->name(), "saqian(Clone)");
    EXPECT_FLOAT_EQ(shower->localPosition().y, 2.f);
    EXPECT_EQ(served->node().parent(), control_->Place(0)) << "it cheers where it stood";
    for (auto* r : served->node().child(1)->getComponentsInChildren<engine::SpriteRenderer>()) EXPECT_EQ(r->sortingOrder(), 0);

    engine().step(1.3);  // 1.5 s after the cheer began
    EXPECT_EQ(served->node().parent(), control_->BackObj.get());
    EXPECT_TRUE(served->isBackHome);
    EXPECT_EQ(served->NowAnimtion, A::移动);
    EXPECT_FALSE(served->NeedCommodity->activeSelf());
    EXPECT_FLOAT_EQ(served->node().localScale().x, 0.8f);
    EXPECT_FLOAT_EQ(served->node().localEulerAngles().y, 180.f);
    EXPECT_EQ(control_->mCustomer, 1);
    // The customers shift to lower places, so the same index now means someone else; the pointers
    // taken at the start are what shows that they moved.
    EXPECT_EQ(control_->WaitingCustomer(0), second) << "the others move up";
    EXPECT_EQ(control_->WaitingCustomer(1), third);
    // The free place is not refilled in the same moment: one more frame must run before the
    // newcomer stands in it.
    engine().stepFrames(1);
    Customer* newcomer = control_->WaitingCustomer(2);
    ASSERT_NE(newcomer, nullptr) << "a new customer takes the free place on the right";
    EXPECT_NE(newcomer, served);

    // The served customer walks out to the right and is gone once past BackObj.
    float x = served->node().position().x;
    engine().step(0.2);
    EXPECT_GT(served->node().position().x, x);
    engine().step(3);
    EXPECT_FALSE(servedNode);

    // A later completion at the same place replays the shower instead of making another.
    fillQueue();
    // The queue has moved up, so this is a different customer at place 0. The shower hangs on the
    // anchor and outlives the customer who earned it, which is why a single child is expected.
    order(0, 2, 1);
    deliver(2);
    engine().step(0.5);
    EXPECT_EQ(control_->Anchor(0)->childCount(), 1u);
}

TEST_F(CounterTest, ServingTheTargetWinsTheLevelOnePointFiveSecondsAfterTheLastUnitIsSent) {
    start(1, 2);  // four customers to serve
    // The target is read here because the loop below serves exactly that many orders.
    ASSERT_EQ(control_->Levelok, 4);
    for (int served = 0; served < 4; ++served) {
        fillQueue();
        order(0, 1, 1);
        deliver(1);
        if (served < 3) {
            EXPECT_FALSE(GameMng::Instance().taskEnd);
            // Long enough for the unit to land, the 1.5 s of cheering to pass and the queue to
            // move up, so the next round's order goes to a new customer at place 0.
            engine().step(2.2);
        }
    }
    EXPECT_TRUE(GameMng::Instance().taskEnd) << "set when the last unit is sent";
    EXPECT_FALSE(GameMng::Instance().levelEnd);
    // 1.45 s and then 0.1 s more bracket the 1.5 s delay, which counts from sending the last unit,
    // not from its landing.
    engine().step(1.45);
    EXPECT_FALSE(GameMng::Instance().levelEnd);
    engine().step(0.1);
    EXPECT_TRUE(GameMng::Instance().levelEnd);
    EXPECT_TRUE(GameMng::Instance().isWin);
    // No one new comes once the target is served.
    engine().step(4);
    EXPECT_EQ(control_->MoveObj->childCount(), 0u);
    // The last served customer left the three places without being replaced, so two remain.
    EXPECT_EQ(control_->Waiting().size(), 2u);
}

TEST_F(CounterTest, TheLastMoveLosesFirstAndTheUnitsOfItsChainStillWin) {
    start(1, 2);
    // With a target of 1 the single order below is enough to win, and until it is served the level
    // still counts as unfinished when the moves run out.
    control_->Levelok = 1;  // one order left to serve
    fillQueue();
    order(0, 3, 2);
    control_->MaxSteps = 1;
    ModeSelection::Ins()->UpdateStep(-1);  // the chain is released...
    // The loss is declared inside the UpdateStep call, before any frame runs, because the moves
    // are at 0 and no order has been completed.
    EXPECT_TRUE(GameMng::Instance().levelEnd);
    EXPECT_FALSE(GameMng::Instance().isWin);
    deliver(3);  // ...and its units arrive afterwards
    deliver(3);
    EXPECT_TRUE(GameMng::Instance().taskEnd);
    // Steps past the 1.5 s win delay. The win has to replace a result that is already set, so an
    // ended level must not block it.
    engine().step(1.6);
    EXPECT_TRUE(GameMng::Instance().isWin) << "the served order wins over the used-up moves";
}

TEST_F(CounterTest, OutOfPatienceACustomerSaysAnAngryPhraseAndWalksOutUnserved) {
    start();
    fillQueue();
    Customer& c = at(0);
    engine::NodeRef ref = &c.node();
    // The other two get plenty of patience, so only place 0 can run out during the wait below.
    at(1).Seconds = at(2).Seconds = 100;
    // Caps the wait at 25 * 60 = 1500 frames; a customer that never gets angry then fails the next
    // check instead of hanging the test.
    int guard = 0;
    while (c.NowAnimtion != A::生气 && guard++ < 25 * 60) engine().stepFrames(1);
    ASSERT_EQ(c.NowAnimtion, A::生气);
    EXPECT_LE(c.Seconds, 0);
    EXPECT_EQ(c.mspin->currentAnimation(), "animation04");
    EXPECT_EQ(control_->Shopowner->currentAnimation(), "animation02");

    engine().step(1.4);
    EXPECT_EQ(c.node().parent(), control_->Place(0)) << "it waits 1.5 s before it goes";
    EXPECT_FALSE(c.GetAngryText->node().activeSelf());
    // 1.4 s and then 0.15 s more bracket the 1.5 s between getting angry and leaving. The phrase
    // appears at the departure, not when the temper is lost.
    engine().step(0.15);
    EXPECT_TRUE(c.GetAngryText->node().activeSelf());
    const auto& phrases = ControlCustomer::AngryPhrases();
    // Any phrase of the list is accepted, so the check does not depend on which one was picked.
    EXPECT_NE(std::find(phrases.begin(), phrases.end(), c.GetAngryText->text()), phrases.end()) << c.GetAngryText->text();
    EXPECT_FALSE(c.Taskimg->activeSelf());
    EXPECT_FALSE(c.TaskNumberText->node().activeSelf());
    EXPECT_EQ(c.node().parent(), control_->BackObj.get());
    EXPECT_TRUE(c.isBackHome);
    EXPECT_FLOAT_EQ(c.node().localScale().x, 0.8f);
    EXPECT_EQ(control_->CompleteCustomer, 0) << "an angry customer counts for nothing";
    // The same counter also goes to 1 when a served customer leaves, so it follows departures,
    // while CompleteCustomer follows served orders.
    EXPECT_EQ(control_->mCustomer, 1);

    // Units of its kind now go to someone else or nowhere.
    engine::Node* fx = deliver(c.CommodityIndex);
    // The newly filled queue may or may not want this kind. Without a taker the effect is back in
    // the pool and not flying, so the target is compared only for a unit in flight.
    if (auto* t = fx->getComponent<FlayTrack>(); t && t->Flying()) {
        EXPECT_NE(t->Target(), c.Taskimg.get());
    }

    engine().step(3.5);
    EXPECT_FALSE(ref) << "gone past BackObj";
    // -1 means that no place is free.
    EXPECT_EQ(control_->FirstEmptyPlace(), -1) << "the queue was filled again";
}

TEST_F(CounterTest, AUnitWithinTheAngrySecondsCalmsTheCustomerAndItStays) {
    start();
    fillQueue();
    Customer& c = at(1);
    // So little patience is gone within the five frames below, which saves waiting for the full
    // time.
    c.Seconds = 0.05f;
    engine().stepFrames(5);
    ASSERT_EQ(c.NowAnimtion, A::生气);
    engine().step(1.0);
    order(1, 2, 2);
    // Calming happens when the unit is sent; no frame runs before the checks that follow.
    deliver(2);
    EXPECT_EQ(c.NowAnimtion, A::等待);
    EXPECT_FLOAT_EQ(c.Seconds, 10.f);
    // This makes 2 s since the customer got angry, beyond the 1.5 s at which it would have left,
    // so a departure that was still pending would show here.
    engine().step(1.0);
    EXPECT_EQ(c.node().parent(), control_->Place(1));
    EXPECT_FALSE(c.GetAngryText->node().activeSelf());
    EXPECT_FALSE(c.isBackHome);
}

// Patience depends on the type only at the start; a received unit sets it to the same 10 s for all
// four types.
TEST_F(CounterTest, PatienceStartsByTypeAndEveryReceivedUnitGivesTheShortPatienceBack) {
    const std::pair<CustomerType, float> cases[] = {
        {CustomerType::GaiLiuzi, 10}, {CustomerType::Normal, 20}, {CustomerType::TakeOut, 20}, {CustomerType::TheRich, 20}};
    for (auto [type, first] : cases) {
        SCOPED_TRACE(int(type));
        DataManager::IsGuideComplete(true);
        GameMng::Instance().gModel = GameModel(1, 2);
        ModeSelection::Ins()->Init();
        // The first level's customers come at once, a later level's 1 s later; their types are
        // set before their first frame, when they take their order.
        for (int f = 0; f < 90 && control_->Arriving().empty(); ++f) engine().stepFrames(1);
        // The loop above stops in the frame in which the customers appear, still under MoveObj.
        // Running on would let them take their starting patience before the type is changed.
        std::vector<Customer*> fresh = control_->Arriving();
        ASSERT_FALSE(fresh.empty());
        for (Customer* c : fresh) c->customerType = type;
        engine().stepFrames(1);
        Customer* c = fresh.front();
        ASSERT_NE(c->node().parent(), control_->MoveObj.get()) << "it took a place";
        // The frame that gave the customer its place may already have used a little patience,
        // hence the tolerance. The slider's maximum is exact because it does not run down.
        EXPECT_NEAR(c->Seconds, first, 0.02f);
        EXPECT_FLOAT_EQ(c->patienceSlider->maxValue(), first);
        engine().step(3);
        EXPECT_NEAR(c->Seconds, first - 3, 0.05f);
        // The order is set on this very customer and the unit is handed to the control directly,
        // so the kind is sure to match.
        c->CommodityIndex = 4;
        c->CommodityNumber = 3;
        engine::Node* fx = EffectPool::Ins().GetEffect("movexing", 2);
        control_->GetsynthesisNumber(4, 1, fx);
        // The value is set, not added: GaiLiuzi goes from about 7 up to 10, the other types from
        // about 17 down to 10.
        EXPECT_FLOAT_EQ(c->Seconds, 10.f);
        engine().step(0.1);
        EXPECT_NEAR(c->patienceSlider->value(), c->Seconds, 0.05f) << "the slider follows";
        // Let the previous level's customers walk off before the next case.
        engine().step(4);
    }
}

TEST_F(CounterTest, DuringTheTutorialOrdersAreThreeOfKindOneAndOnlyTheRichLoseTheirTemper) {
    start(1, 1, false);
    fillQueue();
    for (int i = 0; i < 3; ++i) {
        // The kind is not drawn freely here: it must equal the game's current task, whatever the
        // customer.
        EXPECT_EQ(at(i).CommodityIndex, GameMng::Instance().taskId);
        EXPECT_EQ(at(i).CommodityNumber, 3);
        EXPECT_EQ(at(i).ShownNumber(), 3);
    }
    at(0).customerType = CustomerType::Normal;
    at(1).customerType = CustomerType::GaiLiuzi;
    at(2).customerType = CustomerType::TheRich;
    // All three get the same half second and then live through a full one, so the type alone
    // accounts for the different moods.
    at(0).Seconds = at(1).Seconds = at(2).Seconds = 0.5f;
    engine().step(1);
    EXPECT_EQ(at(0).NowAnimtion, A::等待);
    EXPECT_EQ(at(1).NowAnimtion, A::等待);
    EXPECT_EQ(at(2).NowAnimtion, A::生气);

    // The first order served ends the tutorial and is reported to both services.
    for (int u = 0; u < 3; ++u) deliver(1);
    engine().step(0.5);
    EXPECT_TRUE(DataManager::IsGuideComplete());
    // One event per service under the same name, so the order of sending tells them apart:
    // Attribution first, then Analytics.
    auto first = eventsNamed("first_task_finish");
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].service, DotManager::Service::Attribution);
    EXPECT_EQ(first[1].service, DotManager::Service::Analytics);
    // With the tutorial over, the ordinary customers' patience counts again.
    engine().stepFrames(2);
    // Place 1 still holds the GaiLiuzi customer. The served one at place 0 is cheering and has not
    // left, so the queue has not moved up yet.
    EXPECT_EQ(control_->WaitingCustomer(1)->NowAnimtion, A::生气);
}

TEST_F(CounterTest, GameStopFreezesWalkingAndPatienceAndGameGoResumes) {
    start();
    engine().step(0.3);
    // Place 0 sets off first, so it is the one in motion after 0.3 s; the next would start at 0.8
    // s.
    Customer& walking = at(0);
    ModeSelection::Ins()->GameStop();
    EXPECT_TRUE(control_->isGameStop);
    float x = walking.node().localPosition().x;
    std::array<float, 3> patience{at(0).Seconds, at(1).Seconds, at(2).Seconds};
    engine().step(5);
    // Compared with its earlier value after 5 s of running frames: a pause must hold the position
    // completely, not just slow the walk.
    EXPECT_FLOAT_EQ(walking.node().localPosition().x, x);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(at(i).Seconds, patience[i]) << "place " << i;

    ModeSelection::Ins()->PlayGame();
    EXPECT_FALSE(control_->isGameStop);
    engine().step(1);
    EXPECT_LT(walking.node().localPosition().x, x);
    // Each customer loses about 1 s, the time since resuming; the 5 s of the pause must not be
    // charged afterwards.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(at(i).Seconds, patience[i] - 1, 0.05f) << "place " << i;
}

TEST_F(CounterTest, MovesCountDownAndRunningOutWithOrdersLeftLosesTheLevel) {
    struct Case {
        const char* name;
        int used;
        bool allServed;
        bool lost;
        const char* text;
    };
    const Case cases[] = {
        {"moves left", 8, false, false, "1"},
        {"last move used", 9, false, true, "0"},
        {"last move but every customer served", 9, true, false, "1"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // The flag and the log outlive a case. Left alone, the loss in the second case would show
        // up again in the third.
        GameMng::Instance().levelEnd = false;
        log_.clear();
        start(1, 2);  // nine moves
        ASSERT_EQ(control_->MaxSteps, 9);
        EXPECT_EQ(control_->SeepsTex->text(), "9");
        // Set before the moves are used, because the loss is decided in the UpdateStep call that
        // brings the moves to 0.
        if (k.allServed) control_->CompleteCustomer = control_->Levelok;
        for (int i = 0; i < k.used; ++i) ModeSelection::Ins()->UpdateStep(-1);
        EXPECT_EQ(control_->MaxSteps, 9 - k.used);
        // In the third case the count reaches 0 but the text stays at "1", its value after the
        // eighth move: with every customer served, the last move neither refreshes the text nor
        // loses the level.
        EXPECT_EQ(control_->SeepsTex->text(), k.text);
        EXPECT_EQ(GameMng::Instance().levelEnd, k.lost);
        EXPECT_EQ(log_.contains("没有步数了"), k.lost);
        if (k.lost) {
            EXPECT_FALSE(GameMng::Instance().isWin);
        }
    }
    // A revive adds the level's revive moves to what is left.
    ModeSelection::Ins()->UpdateStep(1);
    // The argument 1 does not mean one move. The last case left 0 moves, and the revive adds 5 for
    // this level, giving 0 + 5.
    EXPECT_EQ(control_->MaxSteps, 5);
    EXPECT_EQ(control_->SeepsTex->text(), "5");
}

TEST_F(CounterTest, TheWaitListNamesTheOccupiedPlacesLeftToRight) {
    start();
    EXPECT_TRUE(ModeSelection::Ins()->WaitKinds().size() == 3);
    fillQueue();
    order(0, 4, 2);
    order(1, 2, 2);
    order(2, 4, 1);
    EXPECT_EQ(control_->GetWaitCustomerList(), (std::vector<int>{4, 2, 4}));
    // A place counts as occupied by what hangs under it, so moving the node away is enough to free
    // it. The list closes the gap instead of marking it: {4, 2, 4} becomes {4, 4}.
    at(1).node().setParent(*control_->BackObj.get(), true);
    EXPECT_EQ(ModeSelection::Ins()->WaitKinds(), (std::vector<int>{4, 4}));
}

TEST_F(CounterTest, ANewLevelSendsTheWaitingCustomersAwayAndTheNextOnesComeASecondLater) {
    start(1, 2);
    fillQueue();
    std::vector<engine::NodeRef> old;
    for (int i = 0; i < 3; ++i) old.push_back(&at(i).node());
    // Drops what the first level reported, so that the events counted below come from the level
    // change alone.
    DotManager::Instance().clearRecord();
    GameMng::Instance().gModel = GameModel(1, 3);
    ModeSelection::Ins()->Init();
    // No frame has run since Init, so the whole farewell must happen inside that call. The nodes
    // still exist here and are destroyed only after their walk out.
    for (auto& ref : old) {
        Customer* c = ref->getComponent<Customer>();
        EXPECT_EQ(ref->parent(), control_->BackObj.get());
        EXPECT_TRUE(c->isBackHome);
        EXPECT_EQ(c->NowAnimtion, A::移动);
        EXPECT_FALSE(c->NeedCommodity->activeSelf());
        EXPECT_FLOAT_EQ(ref->localEulerAngles().y, 180.f);
    }
    auto finished = eventsNamed("task_finish_number");
    ASSERT_EQ(finished.size(), 3u) << "one per place";
    for (const auto& e : finished) {
        EXPECT_EQ(e.service, DotManager::Service::Analytics);
        EXPECT_EQ(e.properties["level_ID"], 3) << "the new level";
        // The two values come from different levels: the new model is already in place, but the
        // target of 4 has not yet been replaced by 5. The reports must therefore go out before
        // Init works out the new target.
        EXPECT_EQ(e.properties["taskNum"], 4) << "the old level's target";
    }
    EXPECT_EQ(control_->Levelok, 5);
    engine().step(0.95);
    // A new customer is either under MoveObj or at a place, so the sum catches it wherever it is
    // in that frame.
    EXPECT_EQ(control_->MoveObj->childCount() + control_->Waiting().size(), 0u) << "nobody new before 1 s";
    engine().step(0.1);
    EXPECT_EQ(control_->MoveObj->childCount() + control_->Waiting().size(), 3u);
    engine().step(3);
    for (auto& ref : old) EXPECT_FALSE(ref) << "the old customers walked off";
    EXPECT_EQ(control_->Waiting().size(), 3u);
}

TEST_F(CounterTest, SceneryOwnerAndLevelTextFollowTheShopAndLevel) {
    // In the rows for shop 1 the gift appears at level 2 and the register at level 3. Shop 2 is
    // the row with the second owner figure.
    struct Case {
        int shop, level;
        bool register_, gift, fruitOwner;
    };
    const Case cases[] = {
        {1, 1, false, false, false},
        {1, 2, false, true, false},
        {1, 3, true, true, false},
        {2, 4, true, true, true},  // the fruit shop's own owner
        {4, 1, false, false, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE("shop " + std::to_string(k.shop) + " level " + std::to_string(k.level));
        start(k.shop, k.level);
        std::string s = std::to_string(k.shop);
        EXPECT_EQ(control_->Cumputer->activeSelf(), k.register_);
        EXPECT_EQ(control_->Gift->activeSelf(), k.gift);
        auto path = [](engine::NodeRef& n) { return n->getComponent<engine::SpriteRenderer>()->sprite().path; };
        EXPECT_EQ(path(control_->Table), "Texture/counter/BGGoods_" + s + "/hoem_zhuozi");
        // Only the first background is drawn; later levels fall back to it.
        EXPECT_EQ(path(control_->BG), "Texture/counter/BG_" + s + "/home_bg_1");
        if (k.register_) {
            EXPECT_EQ(path(control_->Cumputer), "Texture/counter/BGGoods_" + s + "/home_cumputer");
        }
        // The two owner nodes must swap: the same flag is expected inverted on one and plain on
        // the other, so both can never be visible together.
        EXPECT_EQ(control_->Shopowner->node().activeSelf(), !k.fruitOwner);
        EXPECT_EQ(control_->shopowner1->node().activeSelf(), k.fruitOwner);
    }
    // The level text counts every passed level, not the level inside the shop.
    UserNetInfo info = UserNetData::Instance().getUserNetInfo();
    // The text shows the passed levels plus one, 11 + 1 = 12, although the level opened below is
    // the fourth of its shop.
    info.passLevel = 11;
    UserNetData::Instance().saveUserInfo(info);
    start(2, 4);
    EXPECT_EQ(control_->guan->text(), "12");
}

TEST_F(CounterTest, FiguresComeFromTheRangeOfTheShopKind) {
    struct Case {
        // Both ends of the range are allowed. Shop 5 shares the range 1 to 6 with shop 1.
        int shop, lo, hi;
    };
    const Case cases[] = {{1, 1, 6}, {2, 10, 13}, {4, 7, 9}, {5, 1, 6}};
    for (const auto& k : cases) {
        SCOPED_TRACE("shop " + std::to_string(k.shop));
        // One start shows only a few figures, so each shop is started four times to see more of
        // its range.
        for (int round = 0; round < 4; ++round) {
            start(k.shop, 1);
            // After the first level new customers come 1 s late; 1.1 s gets past that. The check
            // that follows keeps the loop from passing on an empty queue.
            engine().step(1.1);
            ASSERT_FALSE(control_->Waiting().empty());
            for (Customer* c : control_->Waiting()) {
                EXPECT_GE(c->FigureNumber(), k.lo) << c->node().name();
                EXPECT_LE(c->FigureNumber(), k.hi) << c->node().name();
            }
        }
    }
}

TEST_F(CounterTest, AMissingFigureIsLoggedAndAPlainCustomerStandsIn) {
    // The path must be changed before the level starts, since that is when the figures are looked
    // up.
    control_->figurePath = "NoSuchFolder/";
    start();
    EXPECT_TRUE(log_.contains("no customer figure \"NoSuchFolder/"));
    fillQueue();
    Customer& c = at(0);
    EXPECT_GT(c.CommodityNumber, 0);
    EXPECT_EQ(c.ShownNumber(), c.CommodityNumber);
    order(0, 2, 2);
    deliver(2);
    engine().step(0.5);
    EXPECT_EQ(c.ShownNumber(), 1);
    // Ends the patience at once; 1.6 s then covers the 1.5 s between getting angry and leaving.
    c.Seconds = 0;
    engine().step(1.6);
    EXPECT_EQ(c.node().parent(), control_->BackObj.get()) << "it leaves angry like any other";
}

}  // namespace
