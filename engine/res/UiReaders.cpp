// Prefab readers of the UI core components.
#include "engine/res/BuiltinReaders.h"
#include "engine/res/ComponentRegistry.h"
#include "engine/res/LoadContext.h"
#include "engine/scene/Node.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine {
namespace {
using nlohmann::json;

// Shared by readImage and readText, which pass their component in as its ui::Graphic base. The
// component's current value is the fallback for each key, so the defaults live in the component
// class and not here.
void readGraphic(ui::Graphic& g, const json& j, LoadContext& ctx) {
    g.setColor(ctx.color(j, "color", g.color()));
    g.setRaycastTarget(ctx.boolean(j, "raycastTarget", g.raycastTarget()));
}

// A node may already carry a RectTransform, so this reader fetches or adds one, where the others
// here add a new component. The steps run in a fixed order (anchors, pivot, size, position,
// stretch, offsets), and a later step works on what the earlier ones left.
Component* readRectTransform(Node& node, const json& j, LoadContext& ctx) {
    auto& rt = node.getOrAddComponent<ui::RectTransform>();
    rt.setAnchors(ctx.vec2(j, "anchorMin", rt.anchorMin()), ctx.vec2(j, "anchorMax", rt.anchorMax()));
    rt.setPivot(ctx.vec2(j, "pivot", rt.pivot()));
    rt.setSizeDelta(ctx.vec2(j, "sizeDelta", rt.sizeDelta()));
    if (ctx.has(j, "anchoredPosition")) rt.setAnchoredPosition(ctx.vec2(j, "anchoredPosition", rt.anchoredPosition()));
    // Stretching comes after the anchors, size and position but before the offsets, so a prefab
    // can stretch a rect and then give its own offsets.
    if (ctx.boolean(j, "stretch", false)) rt.stretchToParent();
    // One offset is enough to get here. The missing one is read back from the rect: with
    // "stretch": true and only "offsetMax", the offsetMin passed is the one in force after
    // stretching.
    if (ctx.has(j, "offsetMin") || ctx.has(j, "offsetMax"))
        rt.setOffsets(ctx.vec2(j, "offsetMin", rt.offsetMin()), ctx.vec2(j, "offsetMax", rt.offsetMax()));
    return &rt;
}

Component* readCanvas(Node& node, const json& j, LoadContext& ctx) {
    auto& c = node.addComponent<ui::Canvas>();
    c.setRenderMode(ctx.enumeration<ui::RenderMode>(j, "renderMode",
                                                     {{"ScreenSpaceOverlay", ui::RenderMode::ScreenSpaceOverlay},
                                                      {"ScreenSpaceCamera", ui::RenderMode::ScreenSpaceCamera},
                                                      {"WorldSpace", ui::RenderMode::WorldSpace}},
                                                     c.renderMode()));
    c.setOverrideSorting(ctx.boolean(j, "overrideSorting", c.overrideSorting()));
    c.setSortingOrder(ctx.integer(j, "sortingOrder", c.sortingOrder()));
    c.setPlaneDistance(ctx.number(j, "planeDistance", c.planeDistance()));
    // The camera callback captures a pointer to the component. It stays good when the node gains
    // more components, since the node holds each of them through its own unique_ptr.
    ui::Canvas* canvas = &c;
    // The camera is kept as a NodeRef and not as a raw pointer: the ref shares the node's life
    // slot, which the node's destructor sets to null.
    ctx.reference(j, "camera", [canvas](Node* n) { canvas->setCamera(NodeRef(n)); });
    return &c;
}

Component* readCanvasGroup(Node& node, const json& j, LoadContext& ctx) {
    auto& g = node.addComponent<ui::CanvasGroup>();
    g.setAlpha(ctx.number(j, "alpha", g.alpha()));
    g.setInteractable(ctx.boolean(j, "interactable", g.interactable()));
    g.setBlocksRaycasts(ctx.boolean(j, "blocksRaycasts", g.blocksRaycasts()));
    g.setIgnoreParentGroups(ctx.boolean(j, "ignoreParentGroups", g.ignoreParentGroups()));
    return &g;
}

Component* readImage(Node& node, const json& j, LoadContext& ctx) {
    auto& img = node.addComponent<ui::Image>();
    readGraphic(img, j, ctx);
    if (auto s = ctx.sprite(j, "sprite")) img.setSprite(*s);
    img.setType(ctx.enumeration<ui::ImageType>(
        j, "imageType", {{"Simple", ui::ImageType::Simple}, {"Sliced", ui::ImageType::Sliced}, {"Filled", ui::ImageType::Filled}},
        img.type()));
    // The fill settings are read whatever imageType is, not just for "Filled".
    img.setFillMethod(ctx.enumeration<ui::FillMethod>(j, "fillMethod",
                                                      {{"Horizontal", ui::FillMethod::Horizontal},
                                                       {"Vertical", ui::FillMethod::Vertical},
                                                       {"Radial360", ui::FillMethod::Radial360}},
                                                      img.fillMethod()));
    img.setFillOrigin(ctx.integer(j, "fillOrigin", img.fillOrigin()));
    img.setFillAmount(ctx.number(j, "fillAmount", img.fillAmount()));
    img.setFillClockwise(ctx.boolean(j, "fillClockwise", img.fillClockwise()));
    img.setPreserveAspect(ctx.boolean(j, "preserveAspect", img.preserveAspect()));
    img.setFillCenter(ctx.boolean(j, "fillCenter", img.fillCenter()));
    // Acts once at load instead of storing a flag, and comes after the sprite and type are set.
    if (ctx.boolean(j, "nativeSize", false)) img.setNativeSize();
    return &img;
}

Component* readText(Node& node, const json& j, LoadContext& ctx) {
    auto& t = node.addComponent<ui::Text>();
    readGraphic(t, j, ctx);
    t.setText(ctx.string(j, "text", t.text()));
    t.setFontSize(ctx.integer(j, "fontSize", t.fontSize()));
    using A = ui::TextAnchor;
    t.setAlignment(ctx.enumeration<A>(j, "alignment",
                                      {{"UpperLeft", A::UpperLeft},
                                       {"UpperCenter", A::UpperCenter},
                                       {"UpperRight", A::UpperRight},
                                       {"MiddleLeft", A::MiddleLeft},
                                       {"MiddleCenter", A::MiddleCenter},
                                       {"MiddleRight", A::MiddleRight},
                                       {"LowerLeft", A::LowerLeft},
                                       {"LowerCenter", A::LowerCenter},
                                       {"LowerRight", A::LowerRight}},
                                      t.alignment()));
    t.setHorizontalOverflow(ctx.enumeration<ui::HorizontalOverflow>(
        j, "horizontalOverflow", {{"Wrap", ui::HorizontalOverflow::Wrap}, {"Overflow", ui::HorizontalOverflow::Overflow}},
        t.horizontalOverflow()));
    t.setVerticalOverflow(ctx.enumeration<ui::VerticalOverflow>(
        j, "verticalOverflow", {{"Truncate", ui::VerticalOverflow::Truncate}, {"Overflow", ui::VerticalOverflow::Overflow}},
        t.verticalOverflow()));
    t.setLineSpacing(ctx.number(j, "lineSpacing", t.lineSpacing()));
    t.setFontStyle(ctx.enumeration<ui::FontStyle>(j, "fontStyle",
                                                  {{"Normal", ui::FontStyle::Normal}, {"Bold", ui::FontStyle::Bold}},
                                                  t.fontStyle()));
    t.setRichText(ctx.boolean(j, "richText", t.richText()));
    // Colour and distance go through one setter, so either key triggers the call and the other
    // half is filled with the text's current value.
    if (ctx.has(j, "outlineColor") || ctx.has(j, "outlineDistance"))
        t.setOutline(ctx.color(j, "outlineColor", t.outlineColor()), ctx.vec2(j, "outlineDistance", t.outlineDistance()));
    // The test is for the key, not its value: "bestFit": false still calls setBestFit and passes
    // the size limits along. "bestFitMinSize" or "bestFitMaxSize" without "bestFit" has no effect.
    if (ctx.has(j, "bestFit"))
        t.setBestFit(ctx.boolean(j, "bestFit", false), ctx.integer(j, "bestFitMinSize", t.bestFitMinSize()),
                     ctx.integer(j, "bestFitMaxSize", t.bestFitMaxSize()));
    return &t;
}

// No settings are read for the mask; the unnamed parameters only give it the same signature as the
// other readers.
Component* readRectMask(Node& node, const json&, LoadContext&) { return &node.addComponent<ui::RectMask>(); }

}  // namespace

// The strings are the names the readers are registered under, so they are part of the prefab
// format. The functions are local to this file and can be renamed without touching any prefab.
void registerUiReaders(ComponentRegistry& registry) {
    registry.add("RectTransform", readRectTransform);
    registry.add("Canvas", readCanvas);
    registry.add("CanvasGroup", readCanvasGroup);
    registry.add("Image", readImage);
    registry.add("Text", readText);
    registry.add("RectMask", readRectMask);
}

}  // namespace engine
