#pragma once
// DynamicLoad: named members of a view, filled from the view's tree after its skin loaded.
// A view lists them in DynamicMembers():
//
//   void DynamicMembers(DynamicLoad& d) override {
//       d.bind("trs_lottery", trs_lottery);          // engine::Node* / NodeRef: the node
//       d.bind("BG/Title", m_title);                 // engine::ui::Text*: a component on it
//   }
//
// A name is looked up depth-first under the view's node (the node itself and inactive nodes
// included); "A/B" finds the first "A" that way, then its child path "B". A component member
// takes the first component of its type on a node of that name.
// The first member that cannot be found is set to null, ends the pass (later members are left
// alone) and writes the error line "查找物体失败>>>>" + the view object's name, followed by a
// line naming the member.

#include <string>
#include <string_view>
#include <type_traits>

#include "engine/scene/Node.h"
#include "game/framework/widgets/ComponentEx.h"

class DynamicLoad {
public:
    explicit DynamicLoad(engine::Node& viewNode) : view_(viewNode) {}

    void bind(std::string_view goName, engine::Node*& member);
    void bind(std::string_view goName, engine::NodeRef& member);
    template <class T>
        requires std::is_base_of_v<engine::Component, T>
    void bind(std::string_view goName, T*& member) {
        if (failed_) return;
        member = nullptr;
        if (goName.find('/') == std::string_view::npos)
            member = ComponentEx::SeachTrs<T>(view_, goName);
        else if (engine::Node* n = Lookup(goName))
            member = n->getComponent<T>();
        if (!member) Fail(goName);
    }

    bool failed() const { return failed_; }
    // The name that failed ("" while none did).
    const std::string& missing() const { return missing_; }

private:
    engine::Node* Lookup(std::string_view goName) const;
    void Fail(std::string_view goName);

    engine::Node& view_;
    bool failed_ = false;
    std::string missing_;
};
