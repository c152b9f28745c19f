/*
 * Checks the path from a prefab file to live nodes: JSON text is parsed into a cached template,
 * component readers registered by type name fill its nodes, and instantiating clones that template
 * and points its references into the copy. The tests write small JSON files into a temporary asset
 * folder, load them through the resource service, then inspect the template, a clone or the log.
 * Bad members cost a warning and keep the rest of the tree, while a file that is no node tree
 * fails as a whole. The cache lives across loads, so a test that rewrites a loaded file must clear
 * it first.
 */
#include "engine/res/Prefab.h"

#include <functional>
#include <stdexcept>

#include "engine/input/BoxCollider2D.h"
#include "engine/input/CircleCollider2D.h"
#include "engine/loop/Engine.h"
#include "engine/res/LoadContext.h"
#include "engine/res/Resources.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SpriteRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "tests/engine/res/AssetFixture.h"

namespace {

using engine::Node;

// A component holding a reference to another node of its prefab, as buttons and sliders do.
class Link final : public engine::Cloneable<Link> {
public:
    std::string_view typeName() const override { return "Link"; }
    // A plain copy would still point into the source tree. counterpart finds the node at the same
    // place under the clone's root.
    void remapAfterClone(const Node& sourceRoot, Node& cloneRoot) override {
        target = Node::counterpart(sourceRoot, cloneRoot, target);
    }
    Node* target = nullptr;
    // Tells a reference that was resolved to nothing from one whose callback never ran, since
    // target is null in both cases.
    bool assigned = false;
};

// Adds two component types to the resource service of each test: one that records a reference, and
// one whose reader fails.
class PrefabTest : public testsupport::AssetTest {
protected:
    void SetUp() override {
        AssetTest::SetUp();
        res().components().add("Link", [](Node& node, const nlohmann::json& j, engine::LoadContext& ctx) -> engine::Component* {
            auto& link = node.addComponent<Link>();
            // The target may stand later in the file, so it arrives through a callback instead of
            // a return value. The callback writes into link by reference, so the component must
            // still exist at the same address when it runs.
            ctx.reference(j, "target", [&link](Node* n) {
                link.target = n;
                link.assigned = true;
            });
            return &link;
        });
        // Stands for any reader that fails halfway; the loader has to catch this and go on with
        // the next component.
        res().components().add("Thrower", [](Node&, const nlohmann::json&, engine::LoadContext&) -> engine::Component* {
            throw std::runtime_error("reader blew up");
        });
    }
    Link* linkAt(Node& root, const char* path) {
        // An empty path means the root itself, the same meaning it has for a "target" in the JSON.
        Node* n = *path ? root.find(path) : &root;
        return n ? n->getComponent<Link>() : nullptr;
    }
};

TEST_F(PrefabTest, BuildsTheTreeWithTransformsAndComponents) {
    // The Image below names this picture as its sprite. Without the file the load would warn, and
    // the empty log expected at the end would not hold.
    writePng("Texture/ui/panel.png", 30, 20);
    write("Panel/PanelTips.json", R"({
        "layer": 5, "position": [1, 2],
        "children": [
            {"name": "Bg", "active": false, "tag": "bg", "scale": 2, "rotation": 30, "position": [1, 2, 3],
             "components": [
                {"type": "RectTransform", "sizeDelta": [300, 200], "pivot": [0, 1]},
                {"type": "Image", "sprite": "Texture/ui/panel", "color": "#FF000080", "imageType": "Sliced", "raycastTarget": false}
             ]},
            {"components": [{"type": "Text", "text": "提示", "fontSize": 40, "alignment": "MiddleCenter", "enabled": false}]}
        ]})");
    auto prefab = res().loadPrefab("Panel/PanelTips");
    ASSERT_TRUE(prefab);
    const Node& root = prefab->root();
    // The JSON gives the root no name, so it takes the last part of the prefab path.
    EXPECT_EQ(root.name(), "PanelTips");
    EXPECT_EQ(root.layer(), 5);
    // Two numbers are enough for a position; z is then 0.
    EXPECT_EQ(root.localPosition(), (engine::Vec3{1, 2, 0}));
    ASSERT_EQ(root.childCount(), 2u);

    Node* bg = root.find("Bg");
    ASSERT_TRUE(bg);
    EXPECT_FALSE(bg->activeSelf());
    EXPECT_EQ(bg->tag(), "bg");
    // A single number scales all three axes, but as a rotation, in the next line, it turns about z
    // only.
    EXPECT_EQ(bg->localScale(), (engine::Vec3{2, 2, 2}));
    EXPECT_EQ(bg->localEulerAngles(), (engine::Vec3{0, 0, 30}));
    EXPECT_EQ(bg->localPosition(), (engine::Vec3{1, 2, 3}));
    auto* rt = bg->getComponent<engine::ui::RectTransform>();
    ASSERT_TRUE(rt);
    EXPECT_EQ(rt->sizeDelta(), (engine::Vec2{300, 200}));
    EXPECT_EQ(rt->pivot(), (engine::Vec2{0, 1}));
    auto* img = bg->getComponent<engine::ui::Image>();
    ASSERT_TRUE(img);
    EXPECT_EQ(img->sprite().path, "Texture/ui/panel");
    EXPECT_FLOAT_EQ(img->color().r, 1);
    // The alpha digits 80 are hexadecimal: 128 of 255, about 0.502, not 0.8.
    EXPECT_FLOAT_EQ(img->color().a, 128 / 255.f);
    EXPECT_EQ(img->type(), engine::ui::ImageType::Sliced);
    EXPECT_FALSE(img->raycastTarget());

    Node* label = root.child(1);
    // A child with neither a name nor a nested prefab to take one from gets this default.
    EXPECT_EQ(label->name(), "GameObject");
    auto* text = label->getComponent<engine::ui::Text>();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), "提示");
    EXPECT_EQ(text->fontSize(), 40);
    EXPECT_EQ(text->alignment(), engine::ui::TextAnchor::MiddleCenter);
    EXPECT_FALSE(text->enabled());
    EXPECT_EQ(prefab->warningCount(), 0);
    // An empty log also proves that each member in the file was understood by its reader.
    EXPECT_TRUE(log_.records().empty());
}

TEST_F(PrefabTest, SceneAndInputReadersFillTheirComponents) {
    // The SpriteRenderer loads this file by its path without the extension.
    writePng("Texture/a.png", 4, 4);
    write("Prefabs/Thing.json", R"({
        "components": [
            {"type": "Camera", "orthographicSize": 9.6, "clearFlags": "DepthOnly", "backgroundColor": [0, 0, 1, 1]},
            {"type": "BoxCollider2D", "size": [2, 3], "offset": [1, 0], "isTrigger": true},
            {"type": "CircleCollider2D", "radius": 4},
            {"type": "SpriteRenderer", "sprite": "Texture/a", "flipX": true, "sortingOrder": 3},
            {"type": "Canvas", "renderMode": "WorldSpace", "sortingOrder": 2, "camera": "Cam"},
            {"type": "CanvasGroup", "alpha": 0.25, "interactable": false}
        ],
        "children": [{"name": "Cam", "components": [{"type": "Camera"}]}]})");
    auto prefab = res().loadPrefab("Prefabs/Thing");
    ASSERT_TRUE(prefab);
    const Node& n = prefab->root();
    auto* cam = n.getComponent<engine::Camera>();
    ASSERT_TRUE(cam);
    EXPECT_FLOAT_EQ(cam->orthographicSize(), 9.6f);
    EXPECT_EQ(cam->clearFlags(), engine::CameraClear::DepthOnly);
    EXPECT_EQ(cam->backgroundColor(), (engine::Color{0, 0, 1, 1}));
    auto* box = n.getComponent<engine::BoxCollider2D>();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->size(), (engine::Vec2{2, 3}));
    EXPECT_EQ(box->offset(), (engine::Vec2{1, 0}));
    EXPECT_TRUE(box->isTrigger());
    EXPECT_FLOAT_EQ(n.getComponent<engine::CircleCollider2D>()->radius(), 4);
    auto* sr = n.getComponent<engine::SpriteRenderer>();
    EXPECT_EQ(sr->sprite().path, "Texture/a");
    EXPECT_TRUE(sr->flipX());
    EXPECT_EQ(sr->sortingOrder(), 3);
    auto* canvas = n.getComponent<engine::ui::Canvas>();
    EXPECT_EQ(canvas->renderMode(), engine::ui::RenderMode::WorldSpace);
    // The canvas is read before the child "Cam" exists, so this reference can be filled only after
    // the tree is built.
    EXPECT_EQ(canvas->camera().get(), n.find("Cam"));
    EXPECT_FLOAT_EQ(n.getComponent<engine::ui::CanvasGroup>()->alpha(), 0.25f);
    EXPECT_FALSE(n.getComponent<engine::ui::CanvasGroup>()->interactable());
    EXPECT_TRUE(log_.records().empty());
}

TEST_F(PrefabTest, TemplateIsParsedOnceAndClonesAreIndependent) {
    write("Panel/Box.json", R"({"children": [{"name": "Lid", "position": [0, 5]}]})");
    auto a = res().loadPrefab("Panel/Box");
    auto b = res().load<engine::Prefab>("Panel/Box");
    ASSERT_TRUE(a);
    // Both calls give the same shared template, so the typed and the named way of loading use one
    // cache.
    EXPECT_EQ(a, b);
    // The cache does not read the file again.
    write("Panel/Box.json", "{ broken");
    EXPECT_EQ(res().loadPrefab("Panel/Box"), a);

    auto one = res().instantiate(*a);
    auto two = res().instantiate("Panel/Box");
    // Instances can be made from a loaded prefab or straight from its path; both start from the
    // same template.
    ASSERT_TRUE(one && two);
    EXPECT_EQ(one->name(), "Box(Clone)");
    EXPECT_NE(one->find("Lid"), two->find("Lid"));
    one->find("Lid")->setLocalPosition({9, 9, 9});
    // Moving the lid of one instance must leave the template alone, or later instances would start
    // out moved.
    EXPECT_EQ(a->root().find("Lid")->localPosition(), (engine::Vec3{0, 5, 0}));
    EXPECT_EQ(two->find("Lid")->localPosition(), (engine::Vec3{0, 5, 0}));
    EXPECT_EQ(a->root().engine(), nullptr);  // the template is in no scene

    // The shared pointer a still holds the old template, but the cache forgets it, so the next
    // load goes to the disk.
    res().clearCache();
    EXPECT_EQ(res().loadPrefab("Panel/Box"), nullptr);  // now the broken file is read
    EXPECT_TRUE(log_.contains("\"Panel/Box\" is not valid JSON"));
}

TEST_F(PrefabTest, NestedPrefabsAreCopiedWithOverrides) {
    write("Panel/Item.json", R"({"layer": 5, "components": [{"type": "Image", "color": "#00FF00"}],
                                 "children": [{"name": "Icon"}]})");
    write("Panel/List.json", R"({"children": [
        {"prefab": "Panel/Item", "name": "First", "position": [0, 100], "active": false,
         "components": [{"type": "CanvasGroup"}], "children": [{"name": "Badge"}]},
        {"prefab": "Panel/Item"}
    ]})");
    // Only List is loaded here; reading it pulls in Item through the "prefab" members.
    auto list = res().loadPrefab("Panel/List");
    ASSERT_TRUE(list);
    const Node& root = list->root();
    ASSERT_EQ(root.childCount(), 2u);
    Node* first = root.child(0);
    EXPECT_EQ(first->name(), "First");
    EXPECT_EQ(first->localPosition().y, 100);
    EXPECT_FALSE(first->activeSelf());
    // Layer 5 comes from Item itself: members that the outer entry does not name keep the nested
    // prefab's value.
    EXPECT_EQ(first->layer(), 5);
    ASSERT_TRUE(first->getComponent<engine::ui::Image>());
    EXPECT_EQ(first->getComponent<engine::ui::Image>()->color(), (engine::Color{0, 1, 0, 1}));
    // Components and children in the outer entry are added to those of the nested prefab, not put
    // in their place. So Image and CanvasGroup sit side by side, as do Icon and Badge.
    EXPECT_TRUE(first->getComponent<engine::ui::CanvasGroup>());
    EXPECT_TRUE(first->find("Icon"));
    EXPECT_TRUE(first->find("Badge"));
    EXPECT_EQ(root.child(1)->name(), "Item");  // no "(Clone)" inside a prefab
    // The first entry's "active": false touched its own copy only; the second copy of Item is
    // still active.
    EXPECT_TRUE(root.child(1)->activeSelf());
    // The nested copy does not share nodes with the nested template.
    EXPECT_NE(first->find("Icon"), res().loadPrefab("Panel/Item")->root().find("Icon"));
    EXPECT_TRUE(log_.records().empty());
}

TEST_F(PrefabTest, APrefabIncludingItselfIsCutOffWithAnError) {
    // The two files include each other, so reading either one without a guard would never end.
    write("Panel/A.json", R"({"children": [{"name": "Keep"}, {"prefab": "Panel/B"}]})");
    write("Panel/B.json", R"({"children": [{"prefab": "Panel/A", "name": "Loop"}]})");
    auto a = res().loadPrefab("Panel/A");
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->root().find("Keep"));
    // B has no name in its entry and takes the one from its path. The inner A is cut off but keeps
    // the name "Loop" that its entry gives.
    ASSERT_TRUE(a->root().find("B/Loop"));
    EXPECT_EQ(a->root().find("B/Loop")->childCount(), 0u);  // an empty stand-in
    // The message lists the whole chain, from the first prefab to the one that closes the circle.
    EXPECT_TRUE(log_.contains("includes itself (Panel/A > Panel/B > Panel/A)"));
}

TEST_F(PrefabTest, ReferencesPointIntoEachCloneOwnTree) {
    // Inner names its target from its own root, as "Dot", and knows nothing of the place where it
    // will be nested.
    write("Panel/Inner.json", R"({"components": [{"type": "Link", "target": "Dot"}], "children": [{"name": "Dot"}]})");
    write("Panel/Slider.json", R"({
        "components": [{"type": "Link", "target": "Bg/Fill"}],
        "children": [
            {"name": "Bg", "children": [{"name": "Fill", "components": [{"type": "Link", "target": ""}]}]},
            {"prefab": "Panel/Inner"}
        ]})");
    auto prefab = res().loadPrefab("Panel/Slider");
    ASSERT_TRUE(prefab);
    // find and linkAt hand out plain Node pointers, so the const is dropped here. The template is
    // only read, since each later copy is made from it.
    Node& tmpl = const_cast<Node&>(prefab->root());
    EXPECT_EQ(linkAt(tmpl, "")->target, tmpl.find("Bg/Fill"));  // a node that came later in the file

    // The second round shows that making one copy does not bend the template's references towards
    // that copy.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        auto copy = prefab->instantiate();
        EXPECT_EQ(linkAt(*copy, "")->target, copy->find("Bg/Fill"));
        // This reference runs upwards: its empty path means the root, so in a copy it must be the
        // root of that copy.
        EXPECT_EQ(linkAt(*copy, "Bg/Fill")->target, copy.get());
        // This link has moved twice, from Inner's template into Slider's and from there into the
        // copy, and must still end at the Dot beside it.
        EXPECT_EQ(linkAt(*copy, "Inner")->target, copy->find("Inner/Dot"));
    }
    EXPECT_TRUE(log_.records().empty());
}

TEST_F(PrefabTest, WidgetReferencesFollowEachInstance) {
    // Paths in references start at the prefab's root, not at the widget that holds them. The Ok
    // button therefore names its picture "Ok/Bg", and the empty "group" of Music means the
    // ToggleGroup on the root.
    write("Panel/Settings.json", R"({
        "components": [{"type": "RectTransform"}, {"type": "ToggleGroup", "allowSwitchOff": true}],
        "children": [
            {"name": "Ok", "components": [{"type": "RectTransform"},
                {"type": "Button", "targetGraphic": "Ok/Bg", "interactable": false, "colors": {"pressedColor": "#FF0000", "fadeDuration": 0}}],
             "children": [{"name": "Bg", "components": [{"type": "Image"}]}]},
            {"name": "Volume", "components": [{"type": "RectTransform"},
                {"type": "Slider", "minValue": 0, "maxValue": 10, "wholeNumbers": true, "value": 4, "fillRect": "Volume/Fill"}],
             "children": [{"name": "Fill", "components": [{"type": "RectTransform"}, {"type": "Image"}]}]},
            {"name": "Music", "components": [{"type": "RectTransform"}, {"type": "Image"},
                {"type": "Toggle", "group": "", "graphic": "Music/Check", "isOn": false}],
             "children": [{"name": "Check", "components": [{"type": "Image"}]}]},
            {"name": "Name", "components": [{"type": "RectTransform"}, {"type": "Image"},
                {"type": "InputField", "textComponent": "Name/Text", "characterLimit": 5, "text": "小明", "contentType": "Standard"}],
             "children": [{"name": "Text", "components": [{"type": "RectTransform"}, {"type": "Text"}]}]},
            {"name": "List", "components": [{"type": "RectTransform"}, {"type": "RectMask"},
                {"type": "ScrollRect", "horizontal": false, "movementType": "Clamped", "content": "List/Content",
                 "viewport": "List", "verticalScrollbar": "List/Bar"}],
             "children": [
                {"name": "Content", "components": [{"type": "RectTransform", "sizeDelta": [100, 800]}]},
                {"name": "Bar", "components": [{"type": "RectTransform"}, {"type": "Image"},
                    {"type": "Scrollbar", "direction": "BottomToTop", "handleRect": "List/Bar/Handle", "numberOfSteps": 3}],
                 "children": [{"name": "Handle", "components": [{"type": "RectTransform"}, {"type": "Image"}]}]}
             ]}
        ]})");
    auto prefab = res().loadPrefab("Panel/Settings");
    ASSERT_TRUE(prefab);
    // The message part is evaluated only when the check fails, and then the log has at least one
    // record, so front() is valid.
    EXPECT_TRUE(log_.records().empty()) << log_.records().front().line;
    // The checks below look at an instance, not the template, so each reference has to survive
    // both loading and cloning.
    auto copy = prefab->instantiate();
    using namespace engine::ui;
    auto* ok = copy->find("Ok")->getComponent<Button>();
    ASSERT_TRUE(ok);
    EXPECT_FALSE(ok->interactable());
    EXPECT_EQ(ok->colors().pressedColor, (engine::Color{1, 0, 0, 1}));
    // The path names a node, but the button wants a graphic, so the reference ends at the Image
    // found there. fillRect, content and handleRect below are compared with nodes instead.
    EXPECT_EQ(ok->targetGraphic(), copy->find("Ok/Bg")->getComponent<Image>());
    auto* volume = copy->find("Volume")->getComponent<Slider>();
    EXPECT_EQ(volume->fillRect(), copy->find("Volume/Fill"));
    EXPECT_FLOAT_EQ(volume->value(), 4);
    EXPECT_FLOAT_EQ(volume->maxValue(), 10);
    auto* music = copy->find("Music")->getComponent<Toggle>();
    // The group is a component of the copy's root. One left over from the template would join
    // toggles of different instances.
    EXPECT_EQ(music->group(), copy->getComponent<ToggleGroup>());
    EXPECT_EQ(music->graphic(), copy->find("Music/Check")->getComponent<Image>());
    EXPECT_FALSE(music->isOn());
    auto* name = copy->find("Name")->getComponent<InputField>();
    EXPECT_EQ(name->textComponent(), copy->find("Name/Text")->getComponent<Text>());
    EXPECT_EQ(name->characterLimit(), 5);
    EXPECT_EQ(name->text(), "小明");
    auto* list = copy->find("List")->getComponent<ScrollRect>();
    EXPECT_FALSE(list->horizontal());
    EXPECT_EQ(list->movementType(), MovementType::Clamped);
    EXPECT_EQ(list->content(), copy->find("List/Content"));
    // The viewport is the very node that carries the ScrollRect, so a reference may point at its
    // own holder.
    EXPECT_EQ(list->viewport(), copy->find("List"));
    auto* bar = copy->find("List/Bar")->getComponent<Scrollbar>();
    // Two references are chained here: the list finds the scrollbar, and the scrollbar finds its
    // handle. Both ends must lie in the same copy.
    EXPECT_EQ(list->verticalScrollbar(), bar);
    EXPECT_EQ(bar->handleRect(), copy->find("List/Bar/Handle"));
    EXPECT_EQ(bar->direction(), ScrollbarDirection::BottomToTop);
    EXPECT_EQ(bar->numberOfSteps(), 3);
}

// One faulty prefab text with what must be logged and what must survive. An empty warning list
// means that nothing may be logged at all.
struct BadCase {
    const char* what;
    const char* json;
    std::vector<const char*> warning;  // fragments of one warning line, besides the prefab path
    std::function<void(const Node& root)> check;
};

TEST_F(PrefabTest, BadDataIsLoggedWithItsPrefabAndTheRestLoads) {
    // Most entries put a sound sibling, component or member next to the faulty one, and check
    // looks for it. That shows that reading went on after the fault.
    const BadCase cases[] = {
        {"unknown members are ignored", R"({"colour": "red", "children": [{"name": "A", "flavour": 1}]})", {},
         [](const Node& r) { EXPECT_TRUE(r.find("A")); }},
        {"a member of the wrong type keeps its default", R"({"children": [{"name": "A", "position": "left", "active": "yes"}, {"name": "B"}]})",
         {"node \"Bad/A\"", "position", "expected [x, y, z]"},
         [](const Node& r) {
             // Both faulty members fall back: the position to zero and the active flag to true.
             EXPECT_EQ(r.find("A")->localPosition(), (engine::Vec3{}));
             EXPECT_TRUE(r.find("A")->activeSelf());
             EXPECT_TRUE(r.find("B"));
         }},
        {"a sprite that does not load", R"({"children": [{"name": "A", "components": [{"type": "Image", "sprite": "Texture/none", "color": "#0000FF"}]}]})",
         {"Image.sprite", "Texture/none"},
         [](const Node& r) {
             auto* img = r.find("A")->getComponent<engine::ui::Image>();
             ASSERT_TRUE(img);
             // The colour follows the bad sprite in the file, so the reader must go on after the
             // sprite fails.
             EXPECT_EQ(img->color(), (engine::Color{0, 0, 1, 1}));
         }},
        {"an unknown component type", R"({"components": [{"type": "Wobble"}, {"type": "CanvasGroup", "alpha": 0.5}]})",
         {"components[0]", "Wobble"},
         [](const Node& r) { EXPECT_FLOAT_EQ(r.getComponent<engine::ui::CanvasGroup>()->alpha(), 0.5f); }},
        {"a reader that throws", R"({"components": [{"type": "Thrower"}, {"type": "CanvasGroup"}]})", {"Thrower", "reader blew up"},
         [](const Node& r) { EXPECT_TRUE(r.getComponent<engine::ui::CanvasGroup>()); }},
        {"a colour that is not one", R"({"components": [{"type": "Image", "color": "#GG0000"}]})", {"Image.color", "colour"},
         [](const Node& r) { EXPECT_EQ(r.getComponent<engine::ui::Image>()->color(), engine::Color::white()); }},
        {"a name outside an enumeration", R"({"components": [{"type": "Text", "alignment": "Middle"}]})", {"Text.alignment", "\"MiddleCenter\""},
         [](const Node& r) { EXPECT_EQ(r.getComponent<engine::ui::Text>()->alignment(), engine::ui::TextAnchor::UpperLeft); }},
        {"a reference to nothing", R"({"components": [{"type": "Link", "target": "Nope/Fill"}]})", {"Link.target", "Nope/Fill"},
         [](const Node& r) {
             // The callback runs even when the path leads nowhere and hands over null, so a
             // component can tell that its reference was dealt with.
             EXPECT_TRUE(r.getComponent<Link>()->assigned);
             EXPECT_EQ(r.getComponent<Link>()->target, nullptr);
         }},
        {"children that are not a list", R"({"children": {"name": "A"}, "components": [{"type": "CanvasGroup"}]})", {"children", "array"},
         [](const Node& r) { EXPECT_TRUE(r.getComponent<engine::ui::CanvasGroup>()); }},
        {"a child that is not an object", R"({"children": [3, {"name": "B"}]})", {"children[0]"},
         [](const Node& r) { EXPECT_TRUE(r.find("B")); }},
        {"a component without a type", R"({"components": [{"sprite": "x"}]})", {"components[0]", "\"type\""},
         [](const Node& r) { EXPECT_TRUE(r.components().empty()); }},
        {"a nested prefab that is not there", R"({"children": [{"prefab": "Panel/Gone", "position": [1, 0]}]})", {"Panel/Gone"},
         [](const Node& r) { EXPECT_EQ(r.find("Gone")->localPosition().x, 1); }},
        // The warning names the node being read, not the sibling read before it.
        {"a missing nested prefab after a sibling", R"({"children": [{"name": "A", "children": [{"name": "Deep"}]}, {"prefab": "Panel/Gone", "name": "Vc"}]})",
         {"node \"Bad/Vc\"", "Panel/Gone"},
         [](const Node& r) { EXPECT_TRUE(r.find("Vc")); }},
        {"a nested path that is not text", R"({"children": [{"name": "A"}, {"prefab": 7, "name": "B"}]})",
         {"node \"Bad/B\"", "prefab", "a string"},
         [](const Node& r) { EXPECT_TRUE(r.find("B")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write("Panel/Bad.json", c.json);
        // Every case reuses the path Panel/Bad. Without this the second case would get the first
        // one's tree from the cache and never read its own text.
        res().clearCache();
        // Lines from the case before would otherwise count as this one's warnings.
        log_.clear();
        auto prefab = res().loadPrefab("Panel/Bad");
        ASSERT_TRUE(prefab);
        c.check(prefab->root());
        if (c.warning.empty()) {
            EXPECT_TRUE(log_.records().empty());
            // A silent case is done here; the search below would fail it for lack of a matching
            // line.
            continue;
        }
        // Every line must be a warning that names the prefab, but only one needs to hold the
        // fragments. They must all stand in that same line: "Bad/A" in one and "position" in
        // another do not count.
        bool found = false;
        for (auto& r : log_.records()) {
            EXPECT_EQ(r.level, engine::LogLevel::Warning) << r.line;
            EXPECT_NE(r.line.find("\"Panel/Bad\""), std::string::npos) << r.line;
            bool all = true;
            // A single missing fragment turns all to false for this line, and no later fragment
            // can turn it back.
            for (const char* f : c.warning) all &= r.line.find(f) != std::string::npos;
            found |= all;
        }
        EXPECT_TRUE(found) << (log_.records().empty() ? "no log line" : log_.records().front().line);
        // The prefab keeps its own count of warnings, which must agree that something was wrong
        // even though the load succeeded.
        EXPECT_GT(prefab->warningCount(), 0);
    }
}

// Here there is no tree to save, so the load returns null with one error, unlike the warnings of
// the cases above.
TEST_F(PrefabTest, FilesThatAreNotANodeTreeFailWithAnError) {
    const std::pair<const char*, const char*> cases[] = {
        {"not JSON", R"({"children": [ )"},
        {"an array at the top", R"([{"name": "A"}])"},
        {"a string at the top", R"("PanelTips")"},
    };
    for (auto& [what, text] : cases) {
        SCOPED_TRACE(what);
        // The cache is not cleared between these cases. Each one still has to log its own error,
        // which works only if a failed load is not remembered.
        write("Panel/Broken.json", text);
        log_.clear();
        EXPECT_EQ(res().loadPrefab("Panel/Broken"), nullptr);
        ASSERT_EQ(log_.records().size(), 1u);
        EXPECT_EQ(log_.records()[0].level, engine::LogLevel::Error);
        EXPECT_NE(log_.records()[0].line.find("\"Panel/Broken\""), std::string::npos);
    }
}

// Standard JSON has no comments, so the parser must be told to skip both the line and the block
// form.
TEST_F(PrefabTest, CommentsInPrefabFilesAreAllowed) {
    write("Panel/Commented.json", "{\n  // the close button\n  \"children\": [{\"name\": \"Close\"}] /* end */\n}");
    auto p = res().loadPrefab("Panel/Commented");
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->root().find("Close"));
}

TEST_F(PrefabTest, SceneWithoutBuilderIsBuiltFromItsPrefab) {
    write("Scene/Shop.json", R"({"children": [{"name": "Counter"}, {"name": "Board", "children": [{"name": "Cell"}]}]})");
    // No use of the resource service before: loading the scene must bring it up.
    engine().loadScene("Shop");
    engine().stepFrames(1);
    EXPECT_EQ(engine().sceneName(), "Shop");
    // The prefab's children hang directly under the scene root, with no extra "Shop" node between
    // them.
    ASSERT_EQ(engine().scene().childCount(), 2u);
    EXPECT_EQ(engine().scene().child(0)->name(), "Counter");
    Node* cell = engine().scene().find("Board/Cell");
    ASSERT_TRUE(cell);
    EXPECT_TRUE(cell->activeInHierarchy());
    // Unlike a template, whose engine is null, nodes of a loaded scene belong to the engine.
    EXPECT_EQ(cell->engine(), &engine());
    EXPECT_FALSE(log_.contains("no such scene"));

    // A registered builder still wins.
    engine().registerScene("Shop", [](Node& root) { root.createChild("Built"); });
    engine().loadScene("Shop");
    // Exactly one child shows that the nodes of the earlier Shop are gone and that the JSON was
    // not added to what the builder made.
    ASSERT_EQ(engine().scene().childCount(), 1u);
    EXPECT_EQ(engine().scene().child(0)->name(), "Built");

    // Neither a builder nor a file exists for this name, so the error appears only after both ways
    // have failed.
    engine().loadScene("Nowhere");
    EXPECT_TRUE(log_.contains("no such scene: \"Nowhere\""));
}

}  // namespace

TEST_F(PrefabTest, PicturesOfPrefabsNobodyUsesAreReleased) {
    // A dialog's template holds its pictures; once no instance or holder is left and enough
    // other prefabs were opened since, the picture goes (a held one stays shared).
    writePng("Texture/ui/dialog_bg.png", 64, 64);
    write("Panel/Dialog.json", R"({"components": [{"type": "Image", "sprite": "Texture/ui/dialog_bg"}]})");
    // Watches the texture without keeping it alive, so expired() tells when the last real holder
    // has let go.
    std::weak_ptr<engine::Texture> picture;
    {
        auto prefab = res().loadPrefab("Panel/Dialog");
        ASSERT_TRUE(prefab);
        auto* img = prefab->root().getComponent<engine::ui::Image>();
        ASSERT_TRUE(img && img->sprite().texture);
        picture = img->sprite().texture;
        auto held = res().loadPrefab("Panel/Dialog");
        // A second load while the first is held must share the template, not parse a new one with
        // its own picture.
        EXPECT_EQ(held, prefab);
    }
    // Both shared pointers ended with the block above, so only the resource service can be keeping
    // the picture now.
    EXPECT_FALSE(picture.expired()) << "recently opened prefabs stay parsed";
    for (int i = 0; i < 40; ++i) {
        // Each round needs a new path. Loading one path 40 times would open only one other prefab
        // and might not push the dialog out.
        const std::string path = "Panel/Other" + std::to_string(i);
        write(path + ".json", R"({"children": [{"name": "Part"}]})");
        ASSERT_TRUE(res().loadPrefab(path));
    }
    EXPECT_TRUE(picture.expired());
    // Opened again, it is read again and whole.
    auto again = res().loadPrefab("Panel/Dialog");
    ASSERT_TRUE(again);
    // The picture went away with the old template, so a texture here means that the sprite was
    // loaded afresh along with the prefab.
    EXPECT_TRUE(again->root().getComponent<engine::ui::Image>()->sprite().texture);
    EXPECT_TRUE(log_.records().empty());
}
