/*
 * Checks in what order an Event calls its listeners, when a listener added or removed during a
 * call takes effect, and that copies start without listeners, by letting lambdas write to local
 * variables and comparing the result.
 */
#include "engine/core/Signal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::Event;
using engine::ListenerHandle;

TEST(Event, CallsListenersInOrderAndRemovesByHandle) {
    Event<int, const std::string&> e;
    std::vector<std::string> got;
    auto a = e.add([&](int n, const std::string& s) { got.push_back("a" + std::to_string(n) + s); });
    e.add([&](int n, const std::string& s) { got.push_back("b" + std::to_string(n) + s); });
    e.invoke(1, "x");
    EXPECT_TRUE(e.remove(a));
    EXPECT_FALSE(e.remove(a)) << "a handle removes once";
    EXPECT_FALSE(e.remove(ListenerHandle{})) << "the empty handle names nothing";
    e(2, "y");
    EXPECT_EQ(got, (std::vector<std::string>{"a1x", "b1x", "b2y"}));
    e.clear();
    e.invoke(3, "z");
    EXPECT_EQ(got.size(), 3u);
    EXPECT_TRUE(e.empty());
}

TEST(Event, ChangesMadeByAListenerApplyFromTheirMoment) {
    Event<> e;
    std::vector<std::string> got;
    // Still empty when the first lambda is made; the lambda captures it by reference, so it sees
    // the handle assigned below by the time the event runs.
    ListenerHandle second;
    e.add([&] {
        got.push_back("first");
        e.remove(second);                          // later in this invocation: not called
        e.add([&] { got.push_back("added"); });  // joins from the next invocation
    });
    second = e.add([&] { got.push_back("second"); });
    e.invoke();
    EXPECT_EQ(got, (std::vector<std::string>{"first"}));
    got.clear();
    e.invoke();
    EXPECT_EQ(got, (std::vector<std::string>{"first", "added"}));
}

TEST(Event, ACopyHasNoListeners) {
    Event<int> e;
    int calls = 0;
    e.add([&](int) { ++calls; });
    Event<int> copy(e);
    copy.invoke(1);
    EXPECT_EQ(calls, 0);
    Event<int> assigned;
    assigned.add([&](int) { calls += 10; });
    assigned = e;
    assigned.invoke(1);
    EXPECT_EQ(calls, 0) << "assignment drops the target's own listeners too";
    // The source keeps its listener after being copied and assigned from, so the count goes from 0
    // to 1; a shared listener would have counted sooner.
    e.invoke(1);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(e.add(nullptr)) << "an empty function is not added";
}
