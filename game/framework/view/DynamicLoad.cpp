/*
 * Fills view members from node names and stops at the first name that yields nothing: once failed_
 * is set, later binds return without touching their member.
 */
#include "game/framework/view/DynamicLoad.h"

#include "game/framework/util/DebugUtil.h"

void DynamicLoad::bind(std::string_view goName, engine::Node*& member) {
    if (failed_) return;
    member = Lookup(goName);
    if (!member) Fail(goName);
}

void DynamicLoad::bind(std::string_view goName, engine::NodeRef& member) {
    if (failed_) return;
    engine::Node* n = nullptr;
    bind(goName, n);
    member = n;
}

engine::Node* DynamicLoad::Lookup(std::string_view goName) const {
    // Splits at the first slash: "A/B/C" looks for "A", then passes "B/C" to its find. If the
    // first "A" lacks that path, no other "A" is tried.
    const std::size_t slash = goName.find('/');
    if (slash == std::string_view::npos) return view_.findInChildren(goName);
    engine::Node* head = view_.findInChildren(goName.substr(0, slash));
    return head ? head->find(goName.substr(slash + 1)) : nullptr;
}

void DynamicLoad::Fail(std::string_view goName) {
    failed_ = true;
    missing_ = std::string(goName);
    DebugUtil::LogError("查找物体失败", view_.name());
    DebugUtil::LogError("DynamicLoad", view_.name() + ": no \"" + missing_ + "\"");
}
