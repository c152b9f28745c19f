// Message bus and typed events. Log echo is off (a terminal would dominate the figures), but
// every bus log line is still formatted and written through the logger, as in the game.
// Allocations are counted by replacing the global operator new; "allocs/op" is per iteration.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "engine/core/Log.h"
#include "game/framework/msg/EventHandler.h"
#include "game/framework/msg/EventMgrHelper.h"
#include "game/framework/msg/MsgDispatcher.h"
#include "game/framework/util/Singletons.h"

namespace {
std::atomic<long long> gAllocations{0};
}

// GCC sees malloc inside operator new and free inside operator delete once both are inlined and
// calls that a mismatch; for replacement operators it is exactly the pairing wanted.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

struct Listener : IMsgReceiver {
    void OnMsg(const ParamList& p) { benchmark::DoNotOptimize(p.size()); }
};

struct Source : IMsgSender {
    std::string MsgSenderText() const override { return "Bench"; }
};

struct Counting : EventHandler {
    void HandleEvent(EventDef ev, LogicEvent& le) override {
        EventHandler::HandleEvent(ev, le);
        benchmark::DoNotOptimize(le.StrParam0().size());
    }
};

void reportAllocations(benchmark::State& state, long long before) {
    state.counters["allocs/op"] =
        benchmark::Counter(static_cast<double>(gAllocations.load() - before) / static_cast<double>(state.iterations()));
}

void BM_SendMsgToTenReceivers(benchmark::State& state) {
    Singletons::resetAll();
    engine::Log::setEcho(false);
    std::vector<Listener> listeners(10);
    for (auto& l : listeners) MsgDispatcher::RegisterMsg(&l, "event_refresh_money", {&l, &Listener::OnMsg});
    Source source;
    const ParamList empty;
    const long long before = gAllocations.load();
    for (auto _ : state) MsgDispatcher::SendMsg(&source, "event_refresh_money", empty);
    reportAllocations(state, before);
    Singletons::resetAll();
}
BENCHMARK(BM_SendMsgToTenReceivers)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_PushEventToTwoHandlers(benchmark::State& state) {
    Singletons::resetAll();
    Counting a, b;
    a.RegisterEvent(EventDef::LotteryMoney);
    b.RegisterEvent(EventDef::LotteryMoney);
    EventMgrHelper& helper = EventMgrHelper::Ins();
    helper.PushEvent(EventDef::LotteryMoney, -1, -1, "1024.50");  // fills the pool with one record
    const long long before = gAllocations.load();
    for (auto _ : state) helper.PushEvent(EventDef::LotteryMoney, -1, -1, "1024.50");
    reportAllocations(state, before);
    Singletons::resetAll();
}
BENCHMARK(BM_PushEventToTwoHandlers)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
