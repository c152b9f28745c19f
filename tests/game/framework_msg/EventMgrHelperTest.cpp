// Typed events: delivery order, handler failures, the record pool and the Locked hand-over.

#include "game/framework/msg/EventMgrHelper.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "game/framework/msg/EventHandler.h"
#include "game/framework/msg/GameEvent.h"
#include "game/framework/msg/LogicEvent.h"
#include "game/framework/util/Singletons.h"
#include "tests/support/EngineFixture.h"

namespace {

// Pushes typed events through EventMgrHelper and checks who receives them, in what order, and what
// becomes of the LogicEvent record that carries them. Recording handlers copy the record's fields
// into a Delivery during the call, because the record is reset and pooled after an ordinary
// delivery; the record pointer is kept only to compare addresses. The pool count then tells
// whether a record came back, was withheld by its handler or was used up. Handler lists and pool
// are shared state, so the fixture resets them around each of its tests.
struct Delivery {
    std::string who;
    EventDef ev;
    const LogicEvent* record;
    int int0, int1;
    float float0, float1;
    std::string str0, str1;
};

// Records what it receives; the base's Handler is used for extra behaviour per test.
struct Recording : EventHandler {
    // The journal is shared by reference between handlers, so its order is the call order across
    // all of them. It must outlive the handler.
    Recording(std::string n, std::vector<Delivery>& j) : name(std::move(n)), journal(j) {}
    void HandleEvent(EventDef ev, LogicEvent& le) override {
        // The entry is written before the base call, so a handler whose extra behaviour throws
        // still appears in the journal.
        journal.push_back({name, ev, &le, le.IntParam0(), le.IntParam1(), le.FloatParam0(), le.FloatParam1(),
                           le.StrParam0(), le.StrParam1()});
        EventHandler::HandleEvent(ev, le);
    }
    std::string name;
    std::vector<Delivery>& journal;
};

class TypedEvents : public ::testing::Test {
protected:
    // Tests count pool records and lists from zero, so nothing may be left from an earlier test.
    void SetUp() override { Singletons::resetAll(); }
    void TearDown() override { Singletons::resetAll(); }
    EventMgrHelper& helper() { return EventMgrHelper::Ins(); }
    MemoryPool<LogicEvent>& pool() { return LogicEvent::msEventPool(); }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (auto& d : journal_) out.push_back(d.who);
        return out;
    }

    testsupport::LogCapture log_;
    std::vector<Delivery> journal_;
};

TEST_F(TypedEvents, LotteryMoneyReachesBothHandlersInOrderThenTheRecordIsPooledOnce) {
    Recording first("first", journal_), second("second", journal_);
    first.RegisterEvent(EventDef::LotteryMoney);
    second.RegisterEvent(EventDef::LotteryMoney);
    // With an empty pool at the start, the count of 1 further down can only come from this push.
    ASSERT_EQ(pool().Count(), 0);

    helper().PushEvent(EventDef::LotteryMoney, -1, -1, "88.50");

    ASSERT_EQ(names(), (std::vector<std::string>{"first", "second"}));
    for (const Delivery& d : journal_) {
        SCOPED_TRACE(d.who);
        EXPECT_EQ(d.ev, EventDef::LotteryMoney);
        // Equal addresses show that one record travels along the whole list, not a fresh one per
        // handler.
        EXPECT_EQ(d.record, journal_[0].record);
        EXPECT_EQ(d.str0, "88.50");
        EXPECT_EQ(d.str1, "");
        EXPECT_EQ(d.int0, -1);
        EXPECT_EQ(d.int1, -1);
        // The push gave no floats and no second string, so these are the defaults: -1 and an empty
        // string.
        EXPECT_EQ(d.float0, -1.0f);
        EXPECT_EQ(d.float1, -1.0f);
    }
    EXPECT_EQ(pool().Count(), 1);
    // The pooled record is the delivered one, back at its defaults.
    auto again = LogicEvent::CreateEvent();
    // The pool holds exactly one record here, so CreateEvent has to return that one if it looks in
    // the pool before making a new one.
    EXPECT_EQ(again.get(), journal_[0].record);
    EXPECT_EQ(again->Event(), EventDef::NONE);
    EXPECT_EQ(again->StrParam0(), "");
}

TEST_F(TypedEvents, ThrowingHandlerIsLoggedAndTheNextStillRuns) {
    Recording thrower("thrower", journal_), after("after", journal_);
    thrower.Handler([](EventDef, LogicEvent&) { throw std::runtime_error("pool offline"); });
    thrower.RegisterEvent(EventDef::LotteryMoney);
    after.RegisterEvent(EventDef::LotteryMoney);

    helper().PushEvent(EventDef::LotteryMoney, -1, -1, "1.00");

    EXPECT_EQ(names(), (std::vector<std::string>{"thrower", "after"}));
    ASSERT_EQ(log_.records().size(), 1u);
    EXPECT_EQ(log_.records()[0].level, engine::LogLevel::Info);
    // The logged line joins the event's name and the exception's what() text; the exception itself
    // does not reach the caller of PushEvent.
    EXPECT_EQ(log_.records()[0].line, "EventMgrHelper>>>>LotteryMoney pool offline");
    // The record goes back to the pool even though a handler threw.
    EXPECT_EQ(pool().Count(), 1);
}

TEST_F(TypedEvents, RegistrationIsAListWithoutDuplicateCheck) {
    Recording a("a", journal_), b("b", journal_);
    a.RegisterEvent(EventDef::Callback);
    b.RegisterEvent(EventDef::Callback);
    a.RegisterEvent(EventDef::Callback);
    helper().PushEvent(EventDef::Callback);
    // Handlers run in registration order, and a handler that is entered twice is called twice.
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "b", "a"}));

    journal_.clear();
    a.UnRegisterEvent(EventDef::Callback);  // the first entry only
    helper().PushEvent(EventDef::Callback);
    EXPECT_EQ(names(), (std::vector<std::string>{"b", "a"}));

    // Absent handlers and kinds without a list are ignored; emptied lists stay.
    a.UnRegisterEvent(EventDef::Callback);
    b.UnRegisterEvent(EventDef::Callback);
    b.UnRegisterEvent(EventDef::Callback);
    b.UnRegisterEvent(EventDef::LotteryMoney);
    EXPECT_TRUE(helper().ExistEvent(EventDef::Callback));
    EXPECT_FALSE(helper().ExistEvent(EventDef::LotteryMoney));
    // GetCount counts kinds that have a list, not handlers: Callback's emptied list still counts,
    // and unregistering from LotteryMoney did not create one.
    EXPECT_EQ(helper().GetCount(), 1);
}

TEST_F(TypedEvents, HandlerChangesDuringDeliveryFollowTheIndexWalk) {
    Recording a("a", journal_), b("b", journal_), c("c", journal_), late("late", journal_);
    // a leaves during its own call, so the list shifts and b is passed over this time.
    a.Handler([&](EventDef ev, LogicEvent&) {
        a.UnRegisterEvent(ev);
        late.RegisterEvent(ev);
    });
    a.RegisterEvent(EventDef::Callback);
    b.RegisterEvent(EventDef::Callback);
    c.RegisterEvent(EventDef::Callback);

    // At index 0 a runs and the list becomes b, c, late. Index 1 is now c and index 2 is late,
    // which was added mid-walk and is still reached because the end is not fixed beforehand.
    helper().PushEvent(EventDef::Callback);
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "c", "late"}));
}

TEST_F(TypedEvents, DestroyedHandlerLeavesEveryList) {
    Recording stays("stays", journal_);
    auto gone = std::make_unique<Recording>("gone", journal_);
    gone->RegisterEvent(EventDef::Callback);
    gone->RegisterEvent(EventDef::LotteryMoney);
    stays.RegisterEvent(EventDef::Callback);
    // There is no UnRegisterEvent call, so the destructor alone has to take the handler out of
    // both lists; otherwise the pushes below would reach a dead object.
    gone.reset();

    helper().PushEvent(EventDef::Callback);
    helper().PushEvent(EventDef::LotteryMoney);
    EXPECT_EQ(names(), std::vector<std::string>{"stays"});
    // Both lists outlive their handler, LotteryMoney's with no entries left.
    EXPECT_EQ(helper().GetCount(), 2);
}

TEST_F(TypedEvents, EventsWithoutAListAreDroppedAndTheirRecordIsNotPooled) {
    // Seeds the pool with one record. The push takes it, finds no list and does not give it back,
    // so the count falls from 1 to 0.
    LogicEvent::DestroyEvent(std::make_shared<LogicEvent>());
    ASSERT_EQ(pool().Count(), 1);
    helper().PushEvent(EventDef::LotteryMoney, 1, 2, "x");
    EXPECT_EQ(pool().Count(), 0);
    EXPECT_TRUE(log_.records().empty());
}

// checkSameEvent and PushEventWhenNotExist both look only at whether the kind has a list.
TEST_F(TypedEvents, PushesGuardedByAnExistingList) {
    Recording r("r", journal_);
    r.RegisterEvent(EventDef::Callback);
    struct Case {
        const char* what;
        std::function<void()> push;
        std::size_t delivered;
    };
    // r's registration means Callback has a list for every case, so a guarded push is expected to
    // deliver nothing and an unguarded one to deliver once.
    const Case cases[] = {
        {"checkSameEvent with a list", [&] { helper().PushEvent(EventDef::Callback, 1, 1, "", "", true); }, 0},
        {"checkSameEvent false", [&] { helper().PushEvent(EventDef::Callback, 1, 1, "", "", false); }, 1},
        {"PushEventEx checkSameEvent with a list",
         [&] { helper().PushEventEx(EventDef::Callback, 5, {}, -1, -1, "", "", true); }, 0},
        {"PushEventWhenNotExist with a list", [&] { helper().PushEventWhenNotExist(EventDef::Callback); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        journal_.clear();
        c.push();
        EXPECT_EQ(journal_.size(), c.delivered);
    }
    // Without a list the guarded push goes ahead (and, having no handler, uses up a record).
    LogicEvent::DestroyEvent(std::make_shared<LogicEvent>());
    // Compared relatively, because the delivered case above may have left a record of its own in
    // the pool.
    const int pooled = pool().Count();
    helper().PushEventWhenNotExist(EventDef::LotteryMoney);
    EXPECT_EQ(pool().Count(), pooled - 1);
}

TEST_F(TypedEvents, PushEventExCarriesObjectsAndEveryParameter) {
    Recording r("r", journal_);
    std::shared_ptr<int> seen0;
    std::string seen1;
    r.Handler([&](EventDef, LogicEvent& le) {
        // The pointer form of any_cast yields null on a type mismatch instead of throwing, so a
        // wrongly stored object shows up as an empty seen0 or seen1 below.
        if (auto* p = std::any_cast<std::shared_ptr<int>>(&le.Object0())) seen0 = *p;
        if (auto* p = std::any_cast<std::string>(&le.Object1())) seen1 = *p;
    });
    r.RegisterEvent(EventDef::LotteryMoney);
    auto payload = std::make_shared<int>(42);
    helper().PushEventEx(EventDef::LotteryMoney, payload, std::string("second"), 4, 5, "s0", "s1", false, 0.5f, 1.5f);

    ASSERT_EQ(journal_.size(), 1u);
    const Delivery& d = journal_[0];
    EXPECT_EQ(seen0, payload);
    EXPECT_EQ(seen1, "second");
    EXPECT_EQ(std::tie(d.int0, d.int1, d.str0, d.str1), std::make_tuple(4, 5, std::string("s0"), std::string("s1")));
    EXPECT_EQ(d.float0, 0.5f);
    EXPECT_EQ(d.float1, 1.5f);
    // Reset let go of the objects.
    EXPECT_EQ(payload.use_count(), 2);  // ours and seen0
}

TEST_F(TypedEvents, LockedRecordStaysWithItsHandlerUntilHandedBack) {
    Recording keeper("keeper", journal_);
    std::shared_ptr<LogicEvent> kept;
    keeper.Handler([&](EventDef, LogicEvent& le) {
        // Locked, set during the call, keeps the record from being reset and pooled after
        // delivery. shared_from_this gives the handler its own share, so the record lives on after
        // the push.
        le.Locked() = true;
        kept = le.shared_from_this();
    });
    keeper.RegisterEvent(EventDef::LotteryMoney);
    helper().PushEvent(EventDef::LotteryMoney, 3, -1, "kept");

    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(pool().Count(), 0);
    EXPECT_EQ(kept->StrParam0(), "kept");
    EXPECT_EQ(kept->IntParam0(), 3);

    kept->DicParam0()["a"] = 1;
    // Whoever locked a record has to hand it back. kept still shares ownership, which lets the
    // test read the fields after the reset.
    LogicEvent::DestroyEvent(kept);
    EXPECT_EQ(pool().Count(), 1);
    // Reset restores every field but Locked.
    EXPECT_EQ(kept->Event(), EventDef::NONE);
    EXPECT_EQ(kept->IntParam0(), -1);
    EXPECT_EQ(kept->StrParam0(), "");
    EXPECT_TRUE(kept->DicParam0().empty());
    EXPECT_TRUE(kept->Locked());
}

TEST_F(TypedEvents, PoolKeepsAtMostFiftyRecordsAndSteadyPushesMakeNone) {
    std::vector<std::shared_ptr<LogicEvent>> records;
    // All records are held at once, so none can be reused and 51 distinct ones exist.
    for (int i = 0; i < LogicEvent::kPoolSize + 1; ++i) records.push_back(LogicEvent::CreateEvent());
    std::weak_ptr<LogicEvent> last = records.back();
    for (auto& r : records) LogicEvent::DestroyEvent(std::move(r));
    // Drops any share left in the vector, so the weak pointer expires only if the pool refused the
    // last record.
    records.clear();
    EXPECT_EQ(pool().Count(), LogicEvent::kPoolSize);
    EXPECT_TRUE(last.expired()) << "the 51st record is dropped";

    Recording a("a", journal_), b("b", journal_);
    a.RegisterEvent(EventDef::LotteryMoney);
    b.RegisterEvent(EventDef::LotteryMoney);
    // Each push takes one record from the full pool and returns it, 50 to 49 and back to 50, so
    // 200 pushes must leave the number of live records unchanged.
    const int live = LogicEvent::DebugCount();
    for (int i = 0; i < 200; ++i) helper().PushEvent(EventDef::LotteryMoney, i);
    EXPECT_EQ(LogicEvent::DebugCount(), live);
    EXPECT_EQ(pool().Count(), LogicEvent::kPoolSize);
}

TEST_F(TypedEvents, GameEventLogsCallbacksFromConstructionOn) {
    GameEvent game;
    Recording other("other", journal_);
    // Gives LotteryMoney a list, so that event is really delivered; GameEvent still logs nothing
    // for it.
    other.RegisterEvent(EventDef::LotteryMoney);
    helper().PushEvent(EventDef::Callback, -1, -1, "ready");
    helper().PushEvent(EventDef::LotteryMoney, -1, -1, "ignored");
    ASSERT_EQ(log_.records().size(), 1u);
    EXPECT_EQ(log_.records()[0].line, "GameEvent>>>>callback+：ready");

    // A clone listens too.
    auto copy = game.clone();
    log_.clear();
    helper().PushEvent(EventDef::Callback, -1, -1, "twice");
    // The original and the clone log one line each, so copying has to register the new object as
    // well.
    EXPECT_EQ(log_.count("callback+：twice"), 2);
}

TEST(EventDefNames, NamesMembersAndNumbersTheRest) {
    EXPECT_EQ(EventDefName(EventDef::LotteryMoney), "LotteryMoney");
    EXPECT_EQ(EventDefName(EventDef::NONE), "NONE");
    // 17 matches no named member, so the text is its decimal number.
    EXPECT_EQ(EventDefName(static_cast<EventDef>(17)), "17");
}

}  // namespace
