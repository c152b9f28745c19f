// Prefab readers of the UI widgets. References (targetGraphic, graphic, group, fillRect,
// handleRect, textComponent, placeholder, content, viewport, horizontalScrollbar,
// verticalScrollbar) are node paths relative to the prefab root; the
// component they stand for is taken from that node once the tree is built.
//
// Every widget takes the Selectable members:
//   "interactable": true, "transition": "ColorTint" | "None", "targetGraphic": "Bg",
//   "colors": {"normalColor", "highlightedColor", "pressedColor", "selectedColor",
//              "disabledColor", "colorMultiplier", "fadeDuration"}
#include "engine/res/BuiltinReaders.h"
#include "engine/res/ComponentRegistry.h"
#include "engine/res/LoadContext.h"
#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"

namespace engine {
namespace {
using nlohmann::json;

// Turns a resolved node into the component a setter wants. A null node gives null, so the setters
// called with the result must accept null.
template <class T>
T* componentOf(Node* n) {
    return n ? n->getComponent<T>() : nullptr;
}

// Common part of the button, toggle, slider, input field and scrollbar readers, each of which
// calls it right after adding its component. ToggleGroup and ScrollRect are read without it.
void readSelectable(ui::Selectable& s, const json& j, LoadContext& ctx) {
    s.setInteractable(ctx.boolean(j, "interactable", s.interactable()));
    s.setTransition(ctx.enumeration<ui::Transition>(
        j, "transition", {{"ColorTint", ui::Transition::ColorTint}, {"None", ui::Transition::None}}, s.transition()));
    // A missing or null "colors" leaves the colours alone without a warning; any other value that
    // is not an object is reported and then ignored.
    if (auto it = j.find("colors"); it != j.end() && !it->is_null()) {
        if (!it->is_object()) {
            ctx.warn("colors", "expected an object of state colours");
        } else {
            // Works on a copy of the current block and stores it once at the end, so a prefab that
            // gives only "pressedColor" keeps the other six values.
            ui::ColorBlock c = s.colors();
            c.normalColor = ctx.color(*it, "normalColor", c.normalColor);
            c.highlightedColor = ctx.color(*it, "highlightedColor", c.highlightedColor);
            c.pressedColor = ctx.color(*it, "pressedColor", c.pressedColor);
            c.selectedColor = ctx.color(*it, "selectedColor", c.selectedColor);
            c.disabledColor = ctx.color(*it, "disabledColor", c.disabledColor);
            c.colorMultiplier = ctx.number(*it, "colorMultiplier", c.colorMultiplier);
            c.fadeDuration = ctx.number(*it, "fadeDuration", c.fadeDuration);
            s.setColors(c);
        }
    }
    ui::Selectable* sp = &s;
    // The graphic is handed over as a node reference, not as a component; readToggle's "graphic"
    // is looked up as a component instead.
    ctx.reference(j, "targetGraphic", [sp](Node* n) { sp->setTargetGraphic(NodeRef(n)); });
}

// The first code point of a UTF-8 string (0 when empty or broken).
char32_t firstCodePoint(const std::string& s) {
    if (s.empty()) return 0;
    auto b = static_cast<unsigned char>(s[0]);
    // The high bits of the lead byte give the number of bytes that follow: 0xC3 >> 5 is 6, so one;
    // 0xE2 >> 4 is 0xE, so two. A byte that cannot start a character, such as 0x80, gives -1.
    int extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xe ? 2 : (b >> 3) == 0x1e ? 3 : -1;
    // A string cut short ends here, before the loop could read past its end: a three-byte
    // character has extra == 2 and needs a size of at least 3.
    if (extra < 0 || int(s.size()) <= extra) return 0;
    // The lead byte keeps only its payload bits, and each further byte adds six more. For the
    // bytes E2 80 A2, cp goes from 0x02 to 0x80 to 0x2022, the bullet.
    char32_t cp = extra == 0 ? b : extra == 1 ? (b & 0x1f) : extra == 2 ? (b & 0x0f) : (b & 0x07);
    for (int i = 1; i <= extra; ++i) cp = (cp << 6) | (static_cast<unsigned char>(s[std::size_t(i)]) & 0x3f);
    return cp;
}

Component* readButton(Node& node, const json& j, LoadContext& ctx) {
    auto& b = node.addComponent<ui::Button>();
    readSelectable(b, j, ctx);
    return &b;
}

Component* readToggle(Node& node, const json& j, LoadContext& ctx) {
    auto& t = node.addComponent<ui::Toggle>();
    readSelectable(t, j, ctx);
    ui::Toggle* tp = &t;
    // Read now and captured by value, so the callback that applies it later does not need the JSON
    // any more.
    bool on = ctx.boolean(j, "isOn", t.isOn());
    ctx.reference(j, "graphic", [tp](Node* n) { tp->setGraphic(componentOf<ui::Graphic>(n)); });
    ctx.reference(j, "group", [tp](Node* n) { tp->setGroup(componentOf<ui::ToggleGroup>(n)); });
    // After the group is known, so the group sees the right state.
    ctx.afterBuild([tp, on](Node&) { tp->setIsOnWithoutNotify(on); });
    return &t;
}

// A group does not list its members here; each toggle names its group through the "group" key in
// readToggle.
Component* readToggleGroup(Node& node, const json& j, LoadContext& ctx) {
    auto& g = node.addComponent<ui::ToggleGroup>();
    g.setAllowSwitchOff(ctx.boolean(j, "allowSwitchOff", g.allowSwitchOff()));
    return &g;
}

Component* readSlider(Node& node, const json& j, LoadContext& ctx) {
    auto& s = node.addComponent<ui::Slider>();
    readSelectable(s, j, ctx);
    // The range and the whole-number mode are set at once, while the value waits for the callback
    // at the end. The value is therefore applied against the final range, whatever the order of
    // the keys in the prefab.
    s.setMinValue(ctx.number(j, "minValue", s.minValue()));
    s.setMaxValue(ctx.number(j, "maxValue", s.maxValue()));
    s.setWholeNumbers(ctx.boolean(j, "wholeNumbers", s.wholeNumbers()));
    using D = ui::SliderDirection;
    s.setDirection(ctx.enumeration<D>(j, "direction",
                                      {{"LeftToRight", D::LeftToRight},
                                       {"RightToLeft", D::RightToLeft},
                                       {"BottomToTop", D::BottomToTop},
                                       {"TopToBottom", D::TopToBottom}},
                                      s.direction()));
    ui::Slider* sp = &s;
    float value = ctx.number(j, "value", s.value());
    // Both rects are passed on as nodes, so no component is looked up on them here.
    ctx.reference(j, "fillRect", [sp](Node* n) { sp->setFillRect(n); });
    ctx.reference(j, "handleRect", [sp](Node* n) { sp->setHandleRect(n); });
    // With the rects in place, so they show the value.
    ctx.afterBuild([sp, value](Node&) { sp->setValueWithoutNotify(value); });
    return &s;
}

Component* readInputField(Node& node, const json& j, LoadContext& ctx) {
    auto& f = node.addComponent<ui::InputField>();
    readSelectable(f, j, ctx);
    using C = ui::ContentType;
    // The content type and character limit are set directly, while the text is held back for the
    // callback, so these rules are in place before the text arrives.
    f.setContentType(ctx.enumeration<C>(j, "contentType",
                                        {{"Standard", C::Standard},
                                         {"IntegerNumber", C::IntegerNumber},
                                         {"DecimalNumber", C::DecimalNumber},
                                         {"Alphanumeric", C::Alphanumeric},
                                         {"EmailAddress", C::EmailAddress},
                                         {"Password", C::Password}},
                                        f.contentType()));
    f.setCharacterLimit(ctx.integer(j, "characterLimit", f.characterLimit()));
    f.setReadOnly(ctx.boolean(j, "readOnly", f.readOnly()));
    f.setCaretBlinkRate(ctx.number(j, "caretBlinkRate", f.caretBlinkRate()));
    if (ctx.has(j, "asteriskChar")) {
        // Only the first character counts: "*#" gives '*'. A result of 0 leaves the field's mask
        // character as it was and logs a warning.
        char32_t c = firstCodePoint(ctx.string(j, "asteriskChar"));
        if (c) f.setAsteriskChar(c);
        else ctx.warn("asteriskChar", "expected a one-character string");
    }
    ui::InputField* fp = &f;
    // An empty text registers no callback further down, so the field then keeps the text it was
    // made with.
    std::string text = ctx.string(j, "text");
    ctx.reference(j, "textComponent", [fp](Node* n) { fp->setTextComponent(componentOf<ui::Text>(n)); });
    ctx.reference(j, "placeholder", [fp](Node* n) { fp->setPlaceholder(componentOf<ui::Graphic>(n)); });
    // After the text component is known, so it shows the text (checked by the content type).
    if (!text.empty()) ctx.afterBuild([fp, text](Node&) { fp->setTextWithoutNotify(text); });
    return &f;
}

Component* readScrollbar(Node& node, const json& j, LoadContext& ctx) {
    auto& b = node.addComponent<ui::Scrollbar>();
    readSelectable(b, j, ctx);
    using D = ui::ScrollbarDirection;
    b.setDirection(ctx.enumeration<D>(j, "direction",
                                      {{"LeftToRight", D::LeftToRight},
                                       {"RightToLeft", D::RightToLeft},
                                       {"BottomToTop", D::BottomToTop},
                                       {"TopToBottom", D::TopToBottom}},
                                      b.direction()));
    b.setNumberOfSteps(ctx.integer(j, "numberOfSteps", b.numberOfSteps()));
    ui::Scrollbar* bp = &b;
    float size = ctx.number(j, "size", b.size());
    float value = ctx.number(j, "value", b.value());
    ctx.reference(j, "handleRect", [bp](Node* n) { bp->setHandleRect(n); });
    // Size and value wait until the tree is built, so that the handle is known. The size is set
    // before the value, and the direction and step count are already in place by then.
    ctx.afterBuild([bp, size, value](Node&) {
        bp->setSize(size);
        bp->setValueWithoutNotify(value);
    });
    return &b;
}

// The scroll settings take effect at once and only the node references are deferred. No scroll
// position is read from the prefab, so this reader needs no afterBuild step.
Component* readScrollRect(Node& node, const json& j, LoadContext& ctx) {
    auto& s = node.addComponent<ui::ScrollRect>();
    s.setHorizontal(ctx.boolean(j, "horizontal", s.horizontal()));
    s.setVertical(ctx.boolean(j, "vertical", s.vertical()));
    using M = ui::MovementType;
    s.setMovementType(ctx.enumeration<M>(
        j, "movementType", {{"Unrestricted", M::Unrestricted}, {"Elastic", M::Elastic}, {"Clamped", M::Clamped}},
        s.movementType()));
    s.setElasticity(ctx.number(j, "elasticity", s.elasticity()));
    s.setInertia(ctx.boolean(j, "inertia", s.inertia()));
    s.setDecelerationRate(ctx.number(j, "decelerationRate", s.decelerationRate()));
    s.setScrollSensitivity(ctx.number(j, "scrollSensitivity", s.scrollSensitivity()));
    ui::ScrollRect* sp = &s;
    ctx.reference(j, "content", [sp](Node* n) { sp->setContent(n); });
    ctx.reference(j, "viewport", [sp](Node* n) { sp->setViewport(n); });
    // Content and viewport are passed on as nodes, but the scrollbars are needed as components.
    // The lookup belongs in the callback because the Scrollbar may not have been added to its node
    // yet while this reader runs.
    ctx.reference(j, "horizontalScrollbar", [sp](Node* n) { sp->setHorizontalScrollbar(componentOf<ui::Scrollbar>(n)); });
    ctx.reference(j, "verticalScrollbar", [sp](Node* n) { sp->setVerticalScrollbar(componentOf<ui::Scrollbar>(n)); });
    return &s;
}

}  // namespace

// As in registerUiReaders, the strings are the names prefabs use; a new widget reader has to be
// added here, as nothing else in this file refers to the readers.
void registerWidgetReaders(ComponentRegistry& registry) {
    registry.add("Button", readButton);
    registry.add("Toggle", readToggle);
    registry.add("ToggleGroup", readToggleGroup);
    registry.add("Slider", readSlider);
    registry.add("InputField", readInputField);
    registry.add("Scrollbar", readScrollbar);
    registry.add("ScrollRect", readScrollRect);
}

}  // namespace engine
