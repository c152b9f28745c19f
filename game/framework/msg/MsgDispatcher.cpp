/*
 * Keeps a map from message name to a shared list of registrations. RegisterMsg appends to a list,
 * and SendMsg walks it from the end, calling a copy of each callback. A receiver that dies has its
 * entries set to null by ReceiverGone, and a later send that reaches such an entry erases it.
 * mMsgHandlerDict builds the map on first access, whereas ReceiverGone and ResetInstance look at
 * sDict directly and so never build it.
 */
#include "game/framework/msg/MsgDispatcher.h"

#include "game/framework/util/DebugUtil.h"
#include "game/framework/util/Singletons.h"

namespace {
constexpr std::string_view kRegisterTag = "消息系统 【注册】：";
constexpr std::string_view kSendTag = "消息系统 【发送】：";
constexpr std::string_view kCancelTag = "消息系统 【注销】：";
constexpr std::string_view kEmptyName = "消息名称是 null或者empty";

std::string joined(std::string_view name, std::string_view suffix) {
    std::string text;
    text.reserve(name.size() + suffix.size());
    text.append(name).append(suffix);
    return text;
}
}  // namespace

MsgDispatcher::Dict* MsgDispatcher::sDict = nullptr;

// The reset hook is registered once, because ResetInstance empties the map but leaves sDict set.
MsgDispatcher::Dict& MsgDispatcher::mMsgHandlerDict() {
    if (!sDict) {
        sDict = new Dict();
        Singletons::registerReset(&ResetInstance);
    }
    return *sDict;
}

void MsgDispatcher::ResetInstance() {
    if (sDict) sDict->clear();
}

// Entries are nulled, not erased, since a send may be walking one of these lists by index and must
// not have it shift underneath.
void MsgDispatcher::ReceiverGone(const IMsgReceiver* receiver) {
    if (!sDict) return;
    for (auto& [name, list] : *sDict)
        for (auto& entry : *list)
            if (entry.receiver == receiver) entry.receiver = nullptr;
}

// Only the address is compared, as the derived part of the receiver is already destroyed here.
IMsgReceiver::~IMsgReceiver() { MsgDispatcher::ReceiverGone(this); }

void MsgDispatcher::RegisterMsg(IMsgReceiver* self, std::string_view msgName, VoidDelegate::WithParams callback) {
    if (msgName.empty()) {
        DebugUtil::Log(kRegisterTag, kEmptyName);
        return;
    }
    if (!callback) {
        DebugUtil::Log(kRegisterTag, joined(msgName, " callback是null"));
        return;
    }
    Dict& dict = mMsgHandlerDict();
    auto it = dict.find(msgName);
    if (it == dict.end()) it = dict.emplace(std::string(msgName), std::make_shared<HandlerList>()).first;
    HandlerList& list = *it->second;
    for (const LogicMsgHandler& entry : list) {
        // Both must match: one receiver may register two different callbacks under a name, and
        // each gets its own entry.
        if (entry.receiver == self && entry.callback == callback) {
            DebugUtil::Log(kRegisterTag, joined(msgName, " 已经注册！"));
            return;
        }
    }
    list.emplace_back(self, std::move(callback));
}

void MsgDispatcher::CancelLogicMsg(IMsgReceiver* self, std::string_view msgName, bool isAll) {
    if (msgName.empty()) {
        DebugUtil::Log(kRegisterTag, kEmptyName);
        return;
    }
    Dict& dict = mMsgHandlerDict();
    auto it = dict.find(msgName);
    if (it == dict.end()) {
        DebugUtil::Log(kCancelTag, joined(msgName, " 此消息没有注册！"));
        return;
    }
    // Drops the name with the entries of every receiver, not just those of self.
    if (isAll) {
        dict.erase(it);
        return;
    }
    HandlerList& list = *it->second;
    // Erases the oldest entry of self and stops, so a receiver with two callbacks under this name
    // needs two calls.
    for (auto entry = list.begin(); entry != list.end(); ++entry) {
        if (entry->receiver == self) {
            list.erase(entry);
            return;
        }
    }
    DebugUtil::Log(kCancelTag, joined(msgName, " 消息没有找到"));
}

void MsgDispatcher::SendMsg(IMsgSender* sender, std::string_view msgName, const ParamList& paramList) {
    if (msgName.empty()) {
        DebugUtil::Log(kRegisterTag, kEmptyName);
        return;
    }
    Dict& dict = mMsgHandlerDict();
    auto it = dict.find(msgName);
    if (it == dict.end()) {
        DebugUtil::Log(kSendTag, joined(msgName, " 此消息没有注册！"));
        return;
    }
    // Holds the list alive if a callback erases the name from the map. With A, B and C registered,
    // i runs 2, 1, 0; a D added while C runs lands at index 3 and waits for the next send.
    std::shared_ptr<HandlerList> keep = it->second;
    HandlerList& list = *keep;
    std::string line;  // the same for every callback of this send; built on first use
    // Newest first. Walking down by index leaves the entries still to come untouched when a
    // callback removes its own entry or appends new ones.
    for (std::size_t i = list.size(); i-- > 0;) {
        if (i >= list.size()) continue;  // a callback removed several entries below the walk
        if (!list[i].receiver) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        // Built only once a live receiver turns up, so a list of dead entries never asks the
        // sender for its text.
        if (line.empty()) {
            constexpr std::string_view kStarts = " 开始发送 ";
            std::string who = sender ? sender->MsgSenderText() : std::string("null");
            line.reserve(who.size() + kStarts.size() + msgName.size());
            line.append(who).append(kStarts).append(msgName);
        }
        DebugUtil::Log(kSendTag, line);
        // A copy: the entry (and the vector's storage) may change while the callback runs.
        VoidDelegate::WithParams callback = list[i].callback;
        callback(paramList);
    }
}
