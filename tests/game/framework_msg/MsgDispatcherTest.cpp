// The named-message bus: delivery order, registration identity, cancelling, re-entrancy and the
// exact log lines of every misuse.

#include "game/framework/msg/MsgDispatcher.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/framework/msg/MsgNames.h"
#include "game/framework/util/Singletons.h"
#include "tests/support/EngineFixture.h"

namespace {

// Registers, sends and cancels messages by name, then checks both the calls made and the exact log
// text. Recorders write into one shared journal, so its order is the call order across receivers.
// A send walks the entries from newest to oldest, as they stood when it began. A name that was
// never registered, or was dropped as a whole, is logged as unregistered, while a name whose list
// has merely become empty is sent silently. The dispatcher's state is shared, so tests reset it
// before use.
constexpr const char* kRegister = "消息系统 【注册】：>>>>";
constexpr const char* kSend = "消息系统 【发送】：>>>>";
constexpr const char* kCancel = "消息系统 【注销】：>>>>";

// A receiver with two distinct methods that write "<label>.<method>" into a shared journal.
struct Recorder : IMsgReceiver {
    Recorder(std::string l, std::vector<std::string>& j) : label(std::move(l)), journal(j) {}
    void OnFirst(const ParamList&) { journal.push_back(label + ".first"); }
    void OnSecond(const ParamList&) { journal.push_back(label + ".second"); }
    std::string label;
    std::vector<std::string>& journal;
};

// A fixed text keeps the expected log lines independent of how a type name is spelled.
struct Sender : IMsgSender {
    std::string MsgSenderText() const override { return "Tester"; }
};

void freeCallback(const ParamList&) {}
// Plain functions cannot capture, so freeOne and freeTwo reach the journal through this pointer.
// It must be set before a send calls them.
std::vector<std::string>* freeJournal = nullptr;
void freeOne(const ParamList&) { freeJournal->push_back("one"); }
void freeTwo(const ParamList&) { freeJournal->push_back("two"); }

class MsgBus : public ::testing::Test {
protected:
    void SetUp() override {
        Singletons::resetAll();
        // Clears after the reset, so lines logged by the reset itself are not counted in a test.
        log_.clear();
    }
    void TearDown() override { Singletons::resetAll(); }

    void send(std::string_view name, const ParamList& params = {}) { MsgDispatcher::SendMsg(&sender_, name, params); }

    // The log lines written since the last call, in order.
    std::vector<std::string> takeLines() {
        std::vector<std::string> lines;
        for (auto& r : log_.records()) lines.push_back(r.line);
        log_.clear();
        return lines;
    }

    testsupport::LogCapture log_;
    Sender sender_;
    std::vector<std::string> journal_;
};

TEST_F(MsgBus, NewestRegistrationIsCalledFirstWithTheSameList) {
    Recorder a("A", journal_), b("B", journal_);
    std::vector<const ParamList*> seen;
    MsgDispatcher::RegisterMsg(&a, "m", {&a, &Recorder::OnFirst});
    MsgDispatcher::RegisterMsg(&b, "m", {&b, &Recorder::OnFirst});
    // A lambda is a different callback from the method b already registered, so this adds an entry
    // instead of counting as a duplicate. The same holds for a below.
    MsgDispatcher::RegisterMsg(&b, "m", {&b, [&](const ParamList& p) { seen.push_back(&p); }});
    MsgDispatcher::RegisterMsg(&a, "m", {&a, [&](const ParamList& p) { seen.push_back(&p); }});

    ParamList params{7, "seven"};
    send("m", params);

    // The two lambdas were registered last and run first; then the methods follow in reverse order
    // of registration, B before A.
    EXPECT_EQ(journal_, (std::vector<std::string>{"B.first", "A.first"}));
    ASSERT_EQ(seen.size(), 2u);
    // Comparing addresses shows that the sender's own list reaches each callback, not a copy of
    // it.
    EXPECT_EQ(seen[0], &params);
    EXPECT_EQ(seen[1], &params);
    // One "开始发送" line per callback, each naming the sender and the message.
    auto lines = takeLines();
    ASSERT_EQ(lines.size(), 4u);
    for (auto& line : lines) EXPECT_EQ(line, std::string(kSend) + "Tester 开始发送 m");
}

TEST_F(MsgBus, NamesAreExactAndCaseSensitive) {
    Recorder a("A", journal_);
    MsgDispatcher::RegisterMsg(&a, msg::UpdateMoney, {&a, &Recorder::OnFirst});
    // Wrong case and a trailing space each make a different name; the lookup neither folds case
    // nor trims.
    send("updatemoney");
    send("UpdateMoney ");
    EXPECT_TRUE(journal_.empty());
    send(msg::UpdateMoney);
    EXPECT_EQ(journal_, std::vector<std::string>{"A.first"});
}

// Which second registration counts as the same as the first (same receiver, same target and
// method) and which adds an entry.
TEST_F(MsgBus, DuplicateRegistrationIsRecognisedByReceiverTargetAndMethod) {
    struct Case {
        const char* what;
        // Makes both registrations for one case. calls lists what a later send must produce,
        // newest entry first, and duplicate says whether the "已经注册" line must appear.
        std::function<void(Recorder& a, Recorder& b)> registerTwice;
        std::vector<std::string> calls;
        bool duplicate;
    };
    auto lambdaFor = [](Recorder& r) {
        // Every call creates a new closure, but always of the same type and here with the same
        // target, and that is enough to be recognised as the same callback.
        return VoidDelegate::WithParams(&r, [&r](const ParamList&) { r.journal.push_back(r.label + ".lambda"); });
    };
    const Case cases[] = {
        {"same receiver, same method",
         [](Recorder& a, Recorder&) {
             MsgDispatcher::RegisterMsg(&a, "m", {&a, &Recorder::OnFirst});
             MsgDispatcher::RegisterMsg(&a, "m", {&a, &Recorder::OnFirst});
         },
         {"A.first"}, true},
        {"same receiver, other method",
         [](Recorder& a, Recorder&) {
             MsgDispatcher::RegisterMsg(&a, "m", {&a, &Recorder::OnFirst});
             MsgDispatcher::RegisterMsg(&a, "m", {&a, &Recorder::OnSecond});
         },
         {"A.second", "A.first"}, false},
        {"other receiver, same method",
         [](Recorder& a, Recorder& b) {
             MsgDispatcher::RegisterMsg(&a, "m", {&a, &Recorder::OnFirst});
             MsgDispatcher::RegisterMsg(&b, "m", {&a, &Recorder::OnFirst});
         },
         {"A.first", "A.first"}, false},
        {"same receiver, same method on another target",
         [](Recorder& a, Recorder& b) {
             MsgDispatcher::RegisterMsg(&a, "m", {&a, &Recorder::OnFirst});
             MsgDispatcher::RegisterMsg(&a, "m", {&b, &Recorder::OnFirst});
         },
         {"B.first", "A.first"}, false},
        {"same lambda expression bound to the same target",
         [&](Recorder& a, Recorder&) {
             for (int i = 0; i < 2; ++i) MsgDispatcher::RegisterMsg(&a, "m", lambdaFor(a));
         },
         {"A.lambda"}, true},
        {"same free function",
         [](Recorder& a, Recorder&) {
             MsgDispatcher::RegisterMsg(&a, "m", &freeCallback);
             MsgDispatcher::RegisterMsg(&a, "m", &freeCallback);
         },
         {}, true},
        {"different free functions bound to one target",
         [](Recorder& a, Recorder&) {
             MsgDispatcher::RegisterMsg(&a, "m", {&a, &freeOne});
             MsgDispatcher::RegisterMsg(&a, "m", {&a, &freeTwo});
         },
         {"two", "one"}, false},
        {"std::function bound to one target says nothing about what it wraps",
         [](Recorder& a, Recorder&) {
             // Both wrappers have the same type and the same target although they hold different
             // functions, so matching on type and target alone would wrongly drop the second one.
             std::function<void(const ParamList&)> one = &freeOne, two = &freeTwo;
             MsgDispatcher::RegisterMsg(&a, "m", {&a, one});
             MsgDispatcher::RegisterMsg(&a, "m", {&a, two});
         },
         {"two", "one"}, false},
        {"unbound lambdas are never the same",
         [](Recorder& a, Recorder&) {
             // Both passes create closures of one type, yet with no target bound they are kept as
             // two entries.
             for (int i = 0; i < 2; ++i)
                 MsgDispatcher::RegisterMsg(&a, "m", [&a](const ParamList&) { a.journal.push_back("A.free"); });
         },
         {"A.free", "A.free"}, false},
    };
    freeJournal = &journal_;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case uses the name "m", so the previous case's entries must go first.
        Singletons::resetAll();
        journal_.clear();
        Recorder a("A", journal_), b("B", journal_);
        c.registerTwice(a, b);
        bool logged = false;
        // Only the duplicate notice is looked for; other lines do not affect the result.
        for (auto& line : takeLines()) logged |= line == std::string(kRegister) + "m 已经注册！";
        EXPECT_EQ(logged, c.duplicate);
        // The send shows that a duplicate is ignored and the first entry stays, as "A.first"
        // appears once. For freeCallback, which writes nothing, only the log line can tell.
        send("m");
        EXPECT_EQ(journal_, c.calls);
    }
}

TEST_F(MsgBus, CancelRemovesOnlyTheOldestEntryOfThatReceiver) {
    Recorder a("A", journal_), b("B", journal_);
    MsgDispatcher::RegisterMsg(&a, "m", {&a, &Recorder::OnFirst});
    MsgDispatcher::RegisterMsg(&b, "m", {&b, &Recorder::OnFirst});
    MsgDispatcher::RegisterMsg(&a, "m", {&a, &Recorder::OnSecond});

    // A cancel names the receiver and message but no method. A has the oldest and the newest
    // entry; the oldest, OnFirst, goes, which leaves A.second and B.first.
    MsgDispatcher::CancelLogicMsg(&a, "m");
    send("m");
    EXPECT_EQ(journal_, (std::vector<std::string>{"A.second", "B.first"}));

    MsgDispatcher::CancelLogicMsg(&a, "m");
    MsgDispatcher::CancelLogicMsg(&b, "m");
    takeLines();
    // The list is now empty but still there: a send is silent, a further cancel is a miss.
    journal_.clear();
    send("m");
    EXPECT_TRUE(journal_.empty());
    EXPECT_TRUE(takeLines().empty());
    MsgDispatcher::CancelLogicMsg(&a, "m");
    // "没有找到" means the name has a list but no entry for this receiver; a name without a list gives
    // "没有注册" instead.
    EXPECT_EQ(takeLines(), std::vector<std::string>{std::string(kCancel) + "m 消息没有找到"});
}

TEST_F(MsgBus, CancelAllByAnyReceiverDropsTheWholeName) {
    Recorder a("A", journal_), b("B", journal_), stranger("C", journal_);
    MsgDispatcher::RegisterMsg(&a, "m", {&a, &Recorder::OnFirst});
    MsgDispatcher::RegisterMsg(&b, "m", {&b, &Recorder::OnFirst});
    MsgDispatcher::RegisterMsg(&a, "other", {&a, &Recorder::OnSecond});

    // With true as third argument the receiver does not matter: C never registered, yet the
    // entries of A and B both go.
    MsgDispatcher::CancelLogicMsg(&stranger, "m", true);
    EXPECT_TRUE(takeLines().empty());
    send("m");
    send("other");
    // Only the name "m" was dropped; A's entry under "other" still works.
    EXPECT_EQ(journal_, std::vector<std::string>{"A.second"});
    EXPECT_EQ(takeLines(), (std::vector<std::string>{std::string(kSend) + "m 此消息没有注册！",
                                                      std::string(kSend) + "Tester 开始发送 other"}));
}

TEST_F(MsgBus, MisuseIsReportedByOneExactLine) {
    Recorder a("A", journal_);
    struct Case {
        const char* what;
        std::function<void()> call;
        std::string line;
    };
    const Case cases[] = {
        {"register without a name", [&] { MsgDispatcher::RegisterMsg(&a, "", {&a, &Recorder::OnFirst}); },
         std::string(kRegister) + "消息名称是 null或者empty"},
        {"send without a name", [&] { send(""); }, std::string(kRegister) + "消息名称是 null或者empty"},
        {"cancel without a name", [&] { MsgDispatcher::CancelLogicMsg(&a, ""); },
         std::string(kRegister) + "消息名称是 null或者empty"},
        {"register a null callback", [&] { MsgDispatcher::RegisterMsg(&a, "m", nullptr); },
         std::string(kRegister) + "m callback是null"},
        {"register a null method",
         [&] {
             // The target is valid and only the method pointer is null, so the delegate must count
             // as null for that reason alone.
             void (Recorder::*none)(const ParamList&) = nullptr;
             MsgDispatcher::RegisterMsg(&a, "m", {&a, none});
         },
         std::string(kRegister) + "m callback是null"},
        {"send a name nobody listens to", [&] { send(msg::MoneyTip); },
         std::string(kSend) + "MoneyTip 此消息没有注册！"},
        {"cancel a name nobody registered", [&] { MsgDispatcher::CancelLogicMsg(&a, "never"); },
         std::string(kCancel) + "never 此消息没有注册！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Discards leftover lines, so the comparison below also proves that the call logged
        // exactly one line.
        takeLines();
        c.call();
        EXPECT_EQ(takeLines(), std::vector<std::string>{c.line});
    }
    // None of it left a registration behind.
    send("m");
    EXPECT_TRUE(journal_.empty());
}

TEST_F(MsgBus, ThrowingCallbackLeavesTheSendAndSkipsTheRest) {
    Recorder a("A", journal_), b("B", journal_);
    MsgDispatcher::RegisterMsg(&a, "m", {&a, &Recorder::OnFirst});
    // B is registered last and therefore runs first, so its exception is thrown before A gets a
    // turn.
    MsgDispatcher::RegisterMsg(&b, "m", {&b, [](const ParamList&) { throw std::runtime_error("bad"); }});
    // The exception reaches the sender, unlike with typed events, where a handler's exception is
    // logged and the next handler still runs.
    EXPECT_THROW(send("m"), std::runtime_error);
    EXPECT_TRUE(journal_.empty());
    // The bus is intact: the thrower is still first in line.
    EXPECT_THROW(send("m"), std::runtime_error);
}

TEST_F(MsgBus, CallbackMayCancelItselfAndRegistrationsDuringASendWaitForTheNext) {
    Recorder a("A", journal_), b("B", journal_), c("C", journal_), late("L", journal_);
    MsgDispatcher::RegisterMsg(&a, "m", {&a, &Recorder::OnFirst});
    MsgDispatcher::RegisterMsg(&b, "m", {&b, [&](const ParamList&) {
                                             journal_.push_back("B.once");
                                             MsgDispatcher::CancelLogicMsg(&b, "m");
                                             MsgDispatcher::RegisterMsg(&late, "m", {&late, &Recorder::OnFirst});
                                         }});
    MsgDispatcher::RegisterMsg(&c, "m", {&c, &Recorder::OnFirst});

    send("m");
    // The walk was fixed as C, B, A when the send began. B's removal of itself does not make it
    // skip A, and L, registered meanwhile, is not called yet.
    EXPECT_EQ(journal_, (std::vector<std::string>{"C.first", "B.once", "A.first"}));
    journal_.clear();
    send("m");
    // B is gone, and L is now the newest entry, so it comes first.
    EXPECT_EQ(journal_, (std::vector<std::string>{"L.first", "C.first", "A.first"}));
}

TEST_F(MsgBus, CancelAllDuringASendLetsThatSendFinish) {
    Recorder a("A", journal_), b("B", journal_);
    MsgDispatcher::RegisterMsg(&a, "m", {&a, &Recorder::OnFirst});
    MsgDispatcher::RegisterMsg(&b, "m", {&b, [&](const ParamList&) {
                                             journal_.push_back("B.cancelAll");
                                             MsgDispatcher::CancelLogicMsg(&b, "m", true);
                                         }});
    send("m");
    // A is still called although its name was dropped halfway through the walk; only the next send
    // finds nothing.
    EXPECT_EQ(journal_, (std::vector<std::string>{"B.cancelAll", "A.first"}));
    takeLines();
    send("m");
    EXPECT_EQ(takeLines(), std::vector<std::string>{std::string(kSend) + "m 此消息没有注册！"});
}

TEST_F(MsgBus, NestedSendRunsToCompletionFirst) {
    Recorder a("A", journal_), b("B", journal_), inner("I", journal_);
    MsgDispatcher::RegisterMsg(&inner, "inner", {&inner, &Recorder::OnFirst});
    MsgDispatcher::RegisterMsg(&a, "outer", {&a, &Recorder::OnFirst});
    MsgDispatcher::RegisterMsg(&b, "outer", {&b, [&](const ParamList&) {
                                                 journal_.push_back("B.start");
                                                 // The inner send returns only after its own
                                                 // callbacks have run, so I.first falls between
                                                 // B.start and B.end. The outer walk then goes on
                                                 // with A.
                                                 send("inner");
                                                 journal_.push_back("B.end");
                                             }});
    send("outer");
    EXPECT_EQ(journal_, (std::vector<std::string>{"B.start", "I.first", "B.end", "A.first"}));
}

TEST_F(MsgBus, ReceiverDestroyedWithoutCancellingIsDroppedNotCalled) {
    Recorder a("A", journal_);
    // Held by pointer so that the receiver can be destroyed before the send while its entry stays
    // registered.
    auto gone = std::make_unique<Recorder>("G", journal_);
    MsgDispatcher::RegisterMsg(&a, "m", {&a, &Recorder::OnFirst});
    MsgDispatcher::RegisterMsg(gone.get(), "m", {gone.get(), &Recorder::OnFirst});
    gone.reset();

    // The dead receiver has the newest entry and would be called first, so the send has to notice
    // it before running the callback.
    send("m");
    EXPECT_EQ(journal_, std::vector<std::string>{"A.first"});
    // Its entry went with that send: cancelling with a null receiver finds nothing to remove.
    takeLines();
    MsgDispatcher::CancelLogicMsg(nullptr, "m");
    // The "没有找到" line shows that the list still exists, with A's entry in it, but no longer holds
    // one without a receiver.
    EXPECT_EQ(takeLines(), std::vector<std::string>{std::string(kCancel) + "m 消息没有找到"});
}

TEST_F(MsgBus, NullReceiverEntryIsRemovedAtTheNextSend) {
    // Registration accepts a null receiver without a word; it is the send that discards the entry.
    MsgDispatcher::RegisterMsg(nullptr, "m", [&](const ParamList&) { journal_.push_back("orphan"); });
    send("m");
    send("m");
    EXPECT_TRUE(journal_.empty());
    // No "开始发送" line appears either, so the entry is dropped before its call is announced. The
    // second send finds an empty list and stays silent too.
    EXPECT_TRUE(takeLines().empty());
}

// The "开始发送" line names the sender: node and type for a component, the type otherwise.
class MsgSenderText : public testsupport::EngineTest {};

// Being a component gives the text a node name when there is a node, and typeName supplies the
// part in brackets.
struct MainSender : engine::Component, IMsgSender {
    std::string_view typeName() const override { return "Main"; }
};
struct PlainSender : IMsgSender {};

TEST_F(MsgSenderText, NamesNodeAndTypeOrTheTypeAlone) {
    auto& node = engine().createNode("Root");
    auto& onNode = node.addComponent<MainSender>();
    // Created without a node, so only the type name is left for the text.
    MainSender detached;
    PlainSender plain;
    EXPECT_EQ(onNode.MsgSenderText(), "Root (Main)");
    EXPECT_EQ(detached.MsgSenderText(), "Main");
    // Only a part of the text is compared, which leaves open what else surrounds the type name.
    EXPECT_NE(plain.MsgSenderText().find("PlainSender"), std::string::npos);

    // This fixture is not MsgBus, so the test resets the shared dispatcher itself, here and again
    // at the end.
    Singletons::resetAll();
    std::vector<std::string> journal;
    Recorder r("R", journal);
    MsgDispatcher::RegisterMsg(&r, "m", {&r, &Recorder::OnFirst});
    log_.clear();
    // A null sender is allowed: the message is still delivered and the line says "null" in place
    // of a name.
    MsgDispatcher::SendMsg(nullptr, "m", {});
    MsgDispatcher::SendMsg(&onNode, "m", {});
    ASSERT_EQ(log_.records().size(), 2u);
    EXPECT_EQ(log_.records()[0].line, std::string(kSend) + "null 开始发送 m");
    EXPECT_EQ(log_.records()[1].line, std::string(kSend) + "Root (Main) 开始发送 m");
    // r is a local variable, so its entry is removed from the dispatcher before r goes away.
    Singletons::resetAll();
}

}  // namespace
