// Writes the invitation screens' skins and templates as prefab JSON: Panel/Panel_Share (poster
// carousel, share buttons, numbers, apprentice grid, task list, record and ranking sheets, tip
// sheet, share overlay), Panel/Panel_GoShare, and Prefabs/WxFaceItem, Prefabs/Withdrawitem,
// Prefabs/TuDiItem and the earlier share screen Panel/SharePanel. Pictures come from
// gen_share_art.
//   gen_share_art_panels <asset dir>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

using J = nlohmann::ordered_json;

// The JSON library reads a list of pairs that each start with a string as an object, and a pair of
// numbers as an array. So this gives an object whose sizeDelta is, for example, [1000, 150].
J rect(float w, float h) { return {{"type", "RectTransform"}, {"sizeDelta", {w, h}}}; }
// An empty sprite name leaves the key out, and the node is then a plain rectangle of the colour.
// Colours may carry alpha as a fourth byte: "#000000B3" is black at about 70 percent. ray is off
// by default so that decoration takes no taps; whatever must catch or block them has to pass true.
J image(const std::string& sprite, const std::string& color = "#FFFFFF", bool sliced = false, bool ray = false) {
    J j = {{"type", "Image"}, {"color", color}, {"raycastTarget", ray}};
    if (!sprite.empty()) j["sprite"] = sprite;
    if (sliced) j["imageType"] = "Sliced";
    return j;
}
// Text wraps at the width of its node but may run past its height, so a long string is not cut off
// at the bottom. It is never a raycast target, which leaves taps on a caption to the button
// beneath it.
J text(const std::string& t, int size, const std::string& color, const std::string& align = "MiddleCenter",
       bool rich = false, bool bold = false) {
    J j = {{"type", "Text"}, {"text", t}, {"fontSize", size}, {"color", color}, {"alignment", align},
           {"horizontalOverflow", "Wrap"}, {"verticalOverflow", "Overflow"}, {"richText", rich}, {"raycastTarget", false}};
    if (bold) j["fontStyle"] = "Bold";
    return j;
}
// The layouts below place a node by its offset from its parent's centre, with y upward: on the
// 1920-high screen a title at y 880 is near the top edge at 960. "active" is written only when
// false and "children" only when there are some, so a reader has to take a missing key as active
// and as no children.
J node(const std::string& name, float x, float y, std::vector<J> comps, std::vector<J> children = {},
       bool active = true) {
    J j = {{"name", name}, {"layer", 5}, {"position", {x, y}}};
    if (!active) j["active"] = false;
    j["components"] = std::move(comps);
    if (!children.empty()) j["children"] = std::move(children);
    return j;
}
// rich comes before bold, so a bold label has to spell out the alignment and a false for rich
// first: "MiddleCenter", false, true.
J label(const std::string& name, float x, float y, float w, float h, const std::string& t, int size,
        const std::string& color, const std::string& align = "MiddleCenter", bool rich = false, bool bold = false) {
    return node(name, x, y, {rect(w, h), text(t, size, color, align, rich, bold)});
}
// The caption is a child named "Text" with the button's full size. It sits 2 units up because the
// face in the button pictures is off centre: it covers rows 2 to 58 of 64, so its middle is at 30
// and not 32, with the darker lip below.
J button(const std::string& name, float x, float y, float w, float h, const std::string& sprite,
         const std::string& caption, int size = 40) {
    return node(name, x, y, {rect(w, h), image(sprite, "#FFFFFF", true, true), J{{"type", "Button"}}},
                {label("Text", 0, 2, w, h, caption, size, "#FFFFFF", "MiddleCenter", false, true)});
}
// Takes taps itself, so they do not fall through to what lies behind. The children belong to the
// sheet, so their positions count from its centre and move along with it.
J sheet(const std::string& name, float x, float y, float w, float h, std::vector<J> children, bool active = true) {
    return node(name, x, y, {rect(w, h), image("Texture/Share/sheet", "#FFFFFF", true, true)}, std::move(children), active);
}
// A sheet over the whole screen: the screen behind is dimmed and takes no taps while it is open.
// Its first child is the sheet's picture, so what else it holds draws over it.
J dimmedSheet(const std::string& name, float w, float h, std::vector<J> children, bool active = true) {
    // The picture is a sibling of the other children, not their parent. Their positions therefore
    // count from the centre of the screen, and their paths do not contain SheetBg. Code that picks
    // children of this node by index must allow for the extra first one.
    children.insert(children.begin(), node("SheetBg", 0, 0, {rect(w, h), image("Texture/Share/sheet", "#FFFFFF", true, true)}));
    return node(name, 0, 0, {rect(1080, 1920), image("", "#000000B3", false, true)}, std::move(children), active);
}
// Unlike sheet(), a card is not a raycast target. Items that must be tapped on a card background,
// such as TuDiItem, build their image themselves with ray set to true.
J card(const std::string& name, float x, float y, float w, float h, std::vector<J> children = {},
       const std::string& color = "#FFFFFF") {
    return node(name, x, y, {rect(w, h), image("Texture/Share/card", color, true)}, std::move(children));
}
J closeButton(const std::string& name, float x, float y) {
    return node(name, x, y, {rect(84, 84), image("Texture/Share/btn_red", "#FFFFFF", true, true), J{{"type", "Button"}}},
                {label("Text", 0, 3, 84, 84, "×", 56, "#FFFFFF", "MiddleCenter", false, true)});
}
// A scroll view: viewport with a mask, content at the top.
J scrollView(const std::string& name, const std::string& rootPath, float x, float y, float w, float h,
             bool horizontal, std::vector<J> content, const std::string& contentName = "Content",
             const std::string& scrollbar = "") {
    // The references are paths from the prefab's root, without the root's own name, so rootPath
    // has to spell out each parent on the way, as in "ShareRecord/RecordBG/RecordView". Moving or
    // renaming the view or a parent means changing that string too. contentName goes into both the
    // path and the node, which keeps those two in step.
    J sr = {{"type", "ScrollRect"}, {"horizontal", horizontal}, {"vertical", !horizontal}, {"movementType", "Clamped"},
            {"content", rootPath + "/Viewport/" + contentName}, {"viewport", rootPath + "/Viewport"}};
    // The scrollbar is also a path from the prefab's root, and only the horizontal key is ever
    // written, so a vertical view should not pass one.
    if (!scrollbar.empty()) sr["horizontalScrollbar"] = scrollbar;
    // The content starts out as large as the viewport, which leaves nothing to scroll. Whoever
    // fills it has to enlarge it, as sharePanel() does for the carousel.
    J c = node(contentName, 0, 0, {rect(w, h)}, std::move(content));
    // The root's picture is almost invisible, with alpha 1 of 255, but it is a raycast target, so
    // a drag that starts in a gap between items still lands on the view.
    return node(name, x, y, {rect(w, h), image("", "#FFFFFF01", false, true), sr},
                {node("Viewport", 0, 0, {rect(w, h), J{{"type", "RectMask"}}}, {c})});
}

// Creates the missing parent folders first, since opening a file does not. The stream is tested
// after writing, so a file that could not be opened is reported here as well. dump() throws on
// text that is not valid UTF-8, so this source has to stay UTF-8 for its Chinese captions.
bool write(const std::string& path, const J& j) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path);
    out << j.dump(1) << "\n";
    if (!out) std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return bool(out);
}

J sharePanel() {
    std::vector<J> pages;
    for (int i = 0; i < 5; ++i) {
        // The pages are named "0" to "4" after the poster each one shows. The poster keeps the 540
        // x 960 shape of its picture: 340 x 604. BlackBg sits in its upper right corner, with
        // right edge at 140 + 28 = 168 of 170, and the tick inside it starts hidden.
        J bg = node("bg", 0, 0, {rect(340, 604), image("Texture/Share/poster_" + std::to_string(i), "#FFFFFF", false, true)},
                    {node("BlackBg", 140, 272, {rect(56, 56)},
                          {node("dougou", 0, 0, {rect(48, 48), image("Texture/Share/tick")}, {}, false)})});
        // A step of 380 for pages 360 wide leaves gaps of 20. The five centres run from -760 to
        // 760, so the row is symmetric about the content's centre. RawImage is a bare 180 x 180
        // rectangle without a picture, listed after the poster so that it lies over it.
        pages.push_back(node(std::to_string(i), -760 + 380.f * i, 0, {rect(360, 630)},
                             {bg, node("RawImage", 0, 0, {rect(180, 180)})}));
    }
    J carousel = scrollView("ShareView", "ShareView", 0, 448, 1040, 640, true, pages, "ShareContent",
                            "ShareScrollbarHorizontal");
    // Widens the content that scrollView() made only as wide as the viewport. The pages span -940
    // to 940, or 1880, and 1900 adds half a gap at either end. The indices mean Viewport, then
    // ShareContent, then its RectTransform, so they depend on the order in scrollView(). A wrong
    // index does not fail: the library adds null entries instead.
    carousel["children"][0]["children"][0]["components"][0]["sizeDelta"] = {1900, 640};
    // The name has to match the one given to the carousel, and the node has to stay a direct child
    // of the panel, because both paths start there. The handle's width is the bar's width times
    // the size: 420 x 0.2 = 84.
    J scrollbar = node("ShareScrollbarHorizontal", 0, 122,
                       {rect(420, 14), image("Texture/Share/card", "#FFFFFF66", true, true),
                        J{{"type", "Scrollbar"}, {"direction", "LeftToRight"}, {"size", 0.2}, {"value", 0},
                          {"handleRect", "ShareScrollbarHorizontal/Handle"}}},
                       {node("Handle", 0, 0, {rect(84, 14), image("Texture/Share/card", "#FFFFFF", true)})});

    J numbers = card("GongxianCoin", 0, -95, 1000, 150,
                     {node("Coin", -440, 0, {rect(72, 72), image("Texture/Share/coin")}),
                      label("CoinLabel", -250, 30, 280, 50, "我的贡献币", 34, "#9A5A2A", "MiddleLeft"),
                      label("CoinNumber", -250, -25, 280, 60, "0", 52, "#E0462E", "MiddleLeft", false, true),
                      label("GrandsonLabel", 200, 30, 420, 50, "徒弟徒孙总贡献", 34, "#9A5A2A", "MiddleLeft"),
                      label("GrandsonAddNumber", 200, -25, 420, 60, "0", 52, "#E0462E", "MiddleLeft", false, true)});

    // WxContent is written empty. Its 920 x 250 area has room for one row of four WxFaceItem
    // cells, each 200 x 240.
    J grid = card("WxPanel", 0, -355, 1000, 340,
                  {label("WxTitle", 0, 137, 900, 50, "我的徒弟", 36, "#9A5A2A"),
                   node("WxContent", 0, -25, {rect(920, 250)})});

    // The content area is empty here too; 250 units of height hold two Withdrawitem rows of 110.
    J tasks = card("WithdrawTask", 0, -720, 1000, 340,
                   {label("TaskTitle", 0, 135, 900, 50, "贡献币提现", 36, "#9A5A2A"),
                    node("WithdrawTaskContent", 0, -30, {rect(940, 250)})});

    // An inactive row that is stored beside the list, not in its content. At 900 wide it fits the
    // 920 of RecordView. The fields without a fixed caption start empty or at "0".
    J row = node("ContributionModel", 0, 0, {rect(900, 150), image("Texture/Share/card", "#FFF1DF", true)},
                 {label("TimeText", -300, 40, 280, 44, "", 30, "#6B3A1A", "MiddleLeft"),
                  label("newGetContribution", -300, -20, 280, 44, "", 28, "#9A5A2A", "MiddleLeft"),
                  node("Image1", 30, 0, {rect(160, 100)},
                       {label("Label", 0, 25, 160, 40, "徒弟贡献", 26, "#9A5A2A"),
                        label("Text_brother", 0, -20, 160, 50, "0", 36, "#E0462E", "MiddleCenter", false, true)}),
                  node("Image2", 210, 0, {rect(160, 100)},
                       {label("Label", 0, 25, 160, 40, "徒孙贡献", 26, "#9A5A2A"),
                        label("Text_Son", 0, -20, 160, 50, "0", 36, "#E0462E", "MiddleCenter", false, true)}),
                  button("Lookat", 370, 0, 130, 70, "Texture/Share/btn_orange", "排行", 30)},
                 false);
    // RecordBG is 60 units below the screen's centre, and what it holds counts from there.
    // NullText comes before RecordView and lies in the same area, so it shows through the nearly
    // clear view while the list is empty, and rows placed in the list are drawn over it.
    J record = dimmedSheet("ShareRecord", 1000, 1500,
                     {label("Title", 0, 690, 800, 70, "贡献记录", 48, "#6B3A1A", "MiddleCenter", false, true),
                      closeButton("Btn_CloseRecord", 440, 690),
                      node("RecordBG", 0, -60, {rect(960, 1340)},
                           {label("ApprenticeText", -240, 590, 440, 50, "徒弟总数：0", 34, "#6B3A1A"),
                            label("TheSunText", 240, 590, 440, 50, "徒孙总数：0", 34, "#6B3A1A"),
                            card("Apprentice", -240, 480, 420, 130,
                                 {label("Label", 0, 35, 400, 40, "徒弟总贡献", 28, "#9A5A2A"),
                                  label("Text", 0, -20, 400, 60, "0", 46, "#E0462E", "MiddleCenter", false, true)}),
                            card("Sun", 240, 480, 420, 130,
                                 {label("Label", 0, 35, 400, 40, "徒孙总贡献", 28, "#9A5A2A"),
                                  label("Text", 0, -20, 400, 60, "0", 46, "#E0462E", "MiddleCenter", false, true)}),
                            label("NullText", 0, 0, 800, 80, "暂无贡献记录，快去邀请好友吧", 36, "#B08060"),
                            scrollView("RecordView", "ShareRecord/RecordBG/RecordView", 0, -160, 920, 900, false, {})}),
                      row},
                     false);

    // TopImg and TopText share the spot at x -380 and are meant as alternatives: the medal starts
    // hidden and the number shown. Showing one calls for hiding the other. RecordCoin holds a
    // label of the same name, so the path to the number is RecordCoin/RecordCoin.
    J rankRow = node("Recordmodel", 0, 0, {rect(880, 110), image("Texture/Share/card", "#FFF1DF", true)},
                     {node("TopImg", -380, 0, {rect(56, 56), image("pop_no0")}, {}, false),
                      label("TopText", -380, 0, 70, 60, "4", 36, "#9A5A2A"),
                      label("RecordwxName", -100, 0, 420, 60, "", 34, "#6B3A1A", "MiddleLeft"),
                      node("RecordCoin", 300, 0, {rect(220, 60)},
                           {label("RecordCoin", 0, 0, 220, 60, "0", 36, "#E0462E", "MiddleRight", false, true)})},
                     false);
    // Here the view sits directly in the sheet, so its path has no RecordBG part as in the record
    // sheet, and its content has a name of its own, RecordViewContent.
    J ranking = dimmedSheet("ShareRankingRecord", 960, 1200,
                      {label("Title", 0, 540, 800, 70, "当日贡献排行", 46, "#6B3A1A", "MiddleCenter", false, true),
                       closeButton("Btn_RecordClose", 420, 540),
                       scrollView("RecordView", "ShareRankingRecord/RecordView", 0, -40, 900, 1000, false, {},
                                  "RecordViewContent"),
                       rankRow},
                      false);

    // The body is a single wrapped text. It is aligned to the upper left, so added lines grow
    // downward and the first one stays in place.
    J tips = dimmedSheet("MakeMoeneybg", 940, 1000,
                   {label("Title", 0, 430, 800, 70, "赚钱攻略", 46, "#6B3A1A", "MiddleCenter", false, true),
                    closeButton("Btn_CloseMakeMoeny", 400, 430),
                    label("Body", 0, 0, 820, 700,
                          "1. 分享海报或链接给微信好友，好友下载游戏即成为你的徒弟。\n\n"
                          "2. 徒弟每看一次视频，你都能获得贡献币；徒弟的徒弟看视频，你也有贡献。\n\n"
                          "3. 贡献币满额即可提现到微信，每日次数有限，先到先得。",
                          34, "#6B3A1A", "UpperLeft")},
                   false);

    // Built by hand because dimmedSheet() puts its picture in the middle of the screen. This sheet
    // sits near the bottom, from y -910 to -490, and the buttons are its children, so they count
    // from its centre.
    J share = node("Share", 0, 0, {rect(1080, 1920), image("", "#000000B3", false, true)},
                   {sheet("ShareSheet", 0, -700, 1040, 420,
                          {label("Title", 0, 140, 900, 60, "分享到", 40, "#6B3A1A"),
                           button("Btn_WX", -240, -20, 400, 120, "Texture/Share/btn_red", "微信好友", 44),
                           button("Btn_PYQ", 240, -20, 400, 120, "Texture/Share/btn_orange", "朋友圈", 44),
                           button("Btn_CloseShare", 0, -150, 300, 80, "Texture/Share/btn_orange", "取消", 34)})},
                   false);

    // Lies on the same spot as the panel's title at y 880 and comes later in the list, so it
    // covers the middle of the title while it is shown.
    J floating = node("BigCoinModuleClone", 0, 880, {rect(600, 100), image("Texture/Share/card", "#FFF1DF", true)},
                      {node("GongxianCoinClone", 0, 0, {rect(600, 100)},
                            {node("Coin", -240, 0, {rect(60, 60), image("Texture/Share/coin")}),
                             label("CoinNumber", 40, 0, 420, 70, "0", 44, "#E0462E", "MiddleLeft", false, true)})},
                      false);

    // Starts without text and accepts rich text. It fits between the scrollbar at y 122 and the
    // invitation button, whose top edge is at 22 + 45 = 67.
    J bottomTip = node("BottomTip", 0, 94, {rect(980, 60), text("", 32, "#FFFFFF", "MiddleCenter", true)});

    // Later children are drawn over earlier ones, so the order matters: the background first, then
    // the controls and cards, and the dimmed sheets last. A sheet moved ahead of the cards would
    // open behind them. The nodes that other parts refer to by path, ShareView and the scrollbar,
    // have to stay direct children.
    return node("Panel_Share", 0, 0, {rect(1080, 1920)},
                {node("BG", 0, 0, {rect(1080, 1920), image("", "#F9735B", false, true)},
                      {node("TopGlow", 0, 560, {rect(1080, 800), image("", "#FFB36B80")})}),
                 label("Title", 0, 880, 800, 80, "邀请好友 一起赚红包", 54, "#FFFFFF", "MiddleCenter", false, true),
                 closeButton("Btn_Close", 480, 880),
                 button("Btn_Strategy", -400, 790, 220, 70, "Texture/Share/btn_orange", "赚钱攻略", 30),
                 button("Btn_Gongxian", 400, 790, 220, 70, "Texture/Share/btn_orange", "贡献记录", 30),
                 // The ticker's mask; its text walks across it from the right edge out past the
                 // left one (the "Walking" run, restarted by the panel with the text's width).
                 node("WalkingLantern", 0, 790,
                      {rect(520, 60), image("Texture/Share/card", "#FFF6E8", true), J{{"type", "RectMask"}}},
                      {node("WalkingLanternText", 0, 0,
                            {rect(500, 60),
                             [] {
                                 // text() sets wrapping, which would break a message wider than
                                 // the 500-unit node into several lines. The ticker needs one line
                                 // of any length, cut off by the mask around it, so the overflow
                                 // mode is replaced here. The lambda is called on the spot to do
                                 // this inside the list.
                                 J t = text("", 30, "#6B3A1A", "MiddleCenter", true);
                                 t["horizontalOverflow"] = "Overflow";
                                 return t;
                             }(),
                             J{{"type", "TweenPosition"}, {"style", "Once"}, {"ease", "Linear"}, {"duration", 10},
                               {"from", {0, 0, 0}}, {"to", {0, 0, 0}}}})}),
                 carousel, scrollbar, bottomTip,
                 button("Btn_NowInvitation", 0, 22, 560, 90, "Texture/Share/btn_red", "立即邀请好友", 48),
                 numbers, grid, tasks, floating, tips, record, ranking, share});
}

J goSharePanel() {
    // This panel has no dimmed backdrop, and the sheet alone takes taps. The close button
    // overhangs the sheet's upper right corner by 12 units each way: 400 + 42 = 442 against an
    // edge at 430, and 420 + 42 = 462 against 450.
    return node("Panel_GoShare", 0, 0, {rect(1080, 1920)},
                {sheet("BG", 0, 0, 860, 900,
                       {node("Poster", 0, 120, {rect(300, 533), image("Texture/Share/poster_0")}),
                        label("Title", 0, -230, 780, 80, "邀请好友 师徒一起赚", 46, "#6B3A1A", "MiddleCenter", false, true),
                        label("Desc", 0, -300, 780, 60, "徒弟看视频，你拿贡献币，可提现", 32, "#9A5A2A"),
                        button("Btn_share", 0, -390, 480, 110, "Texture/Share/btn_red", "去邀请", 44),
                        closeButton("Btn_Close", 400, 420)})});
}

J wxFaceItem() {
    // As written, the cell shows the empty state, with the add picture and the invite button.
    // BottomCoin has the same place as ButtonShare and starts hidden, so a filled cell has to swap
    // the two. Topobj is a child of BottomCoin and needs both switched on to appear; its offset of
    // 150 puts it at y 42, over the picture. The nearly clear root image lets the whole cell take
    // taps.
    return node("WxFaceItem", 0, 0, {rect(200, 240), J{{"type", "Button"}}, image("", "#FFFFFF01", false, true)},
                {node("mask", 0, 30, {rect(150, 150), J{{"type", "RectMask"}}},
                      {node("Wximg", 0, 0, {rect(150, 150), image("share/fir_add", "#FFFFFF")}),
                       node("isWdType", 0, -55, {rect(150, 40), image("", "#999999CC")},
                            {label("Text", 0, 0, 150, 40, "未提现", 24, "#FFFFFF")}, false)}),
                 label("Wxname", 0, -70, 200, 40, "", 26, "#6B3A1A"),
                 node("BottomCoin", 0, -108, {rect(170, 40), image("Texture/Share/card", "#FFE4C4", true)},
                      {node("Icon", -60, 0, {rect(30, 30), image("Texture/Share/coin")}),
                       label("Coin", 15, 0, 120, 40, "0", 26, "#E0462E", "MiddleCenter", false, true),
                       node("Topobj", 60, 150, {rect(80, 44), image("Texture/Share/btn_red", "#FFFFFF", true)},
                            {label("AddCoin", 0, 1, 80, 44, "0", 26, "#FFFFFF", "MiddleCenter", false, true)}, false)},
                      false),
                 button("ButtonShare", 0, -108, 170, 44, "Texture/Share/btn_orange", "邀请", 26)});
}

J withdrawItem() {
    // TaskOk and TaskGo share one spot and both start active, so the later TaskGo covers TaskOk
    // until one of them is hidden. In Cost, the number is aligned right and ends at -110 + 70 =
    // -40, exactly where the left-aligned text starts at 70 - 110 = -40, so the two read as one
    // phrase whatever the number's length.
    return node("Withdrawitem", 0, 0, {rect(900, 110), image("Texture/Share/card", "#FFF1DF", true)},
                {node("ImgTop", -380, 0, {rect(120, 80), image("Texture/Share/btn_red", "#FFFFFF", true)},
                      {label("ImgTopText", 0, 0, 120, 80, "0", 36, "#FFFFFF", "MiddleCenter", false, true)}),
                 node("Cost", -120, 18, {rect(360, 50)},
                      {label("WithdrawtaskTextNumber", -110, 0, 140, 50, "0", 34, "#E0462E", "MiddleRight", false, true),
                       label("WithdrawtaskText", 70, 0, 220, 50, "", 28, "#6B3A1A", "MiddleLeft", true)}),
                 label("SurplusNumber", -120, -28, 360, 40, "", 24, "#9A5A2A", "MiddleLeft"),
                 button("TaskOk", 320, 0, 200, 80, "Texture/Share/btn_red", "提现", 34),
                 button("TaskGo", 320, 0, 200, 80, "Texture/Share/btn_orange", "去邀请", 34)});
}

J tuDiItem() {
    // Starts as an empty slot with the add picture and a caption that asks for a tap. The root's
    // image is a raycast target, so the whole slot acts as the button. The child named Image has
    // no picture of its own; it only groups the two badges, both hidden, and comes last so that
    // they lie over the head.
    return node("TuDiItem", 0, 0, {rect(205, 236), image("Texture/Share/card", "#FFF1DF", true, true), J{{"type", "Button"}}},
                {node("head", 0, 40, {rect(120, 120), image("share/fir_add")}),
                 label("name", 0, -44, 200, 36, "", 26, "#6B3A1A"),
                 label("value", 0, -84, 200, 36, "点击邀请", 24, "#9A5A2A", "MiddleCenter", true),
                 node("Image", 0, 0, {rect(205, 236)},
                      {node("weijihuo", 0, -12, {rect(120, 34), image("Texture/Share/card", "#8C8C8CDD", true)},
                            {label("Text", 0, 0, 120, 34, "未激活", 22, "#FFFFFF")}, false),
                       node("redBag", 66, 78, {rect(54, 72), image("Texture/Ui/red_bag")}, {}, false)})});
}

// The earlier share screen: the balance, the prize pool, the cumulative reward, twelve
// apprentice slots (more scroll), the flying red bag, the result sheet and the share pop-up.
J earlierSharePanel() {
    // The balance is nested one level deeper than the button, at head/Image/leaveMoney, while
    // Btn_WithDraw is a direct child of head.
    J head = card("head", 0, 745, 1000, 130,
                  {node("Image", 0, 0, {rect(1000, 130)},
                        {node("Coin", -430, 0, {rect(72, 72), image("Texture/Share/coin")}),
                         label("Label", -210, 26, 300, 44, "我的余额(元)", 30, "#9A5A2A", "MiddleLeft"),
                         label("leaveMoney", -210, -24, 360, 60, "0.00", 50, "#E0462E", "MiddleLeft", false, true)}),
                   button("Btn_WithDraw", 360, 0, 200, 84, "Texture/Share/btn_red", "提现", 38)});

    // The names Pool and pool differ only in case: the first is the picture, the second the
    // amount. count is rich text because its string carries a colour tag around the number, so a
    // replacement text should keep that tag if the number is to stay red.
    J pool = card("JiangChi", 0, 470, 1000, 370,
                  {label("Title", 0, 145, 900, 50, "邀请奖池", 38, "#9A5A2A", "MiddleCenter", false, true),
                   node("Pool", -300, -20, {rect(300, 240), image("Texture/Share/pool")}),
                   label("PoolLabel", 160, 80, 460, 40, "奖池剩余金币", 28, "#9A5A2A"),
                   label("pool", 160, 25, 560, 70, "1000000.00", 60, "#E0462E", "MiddleCenter", false, true),
                   label("count", 160, -40, 460, 44, "剩余次数:<color='#9B1F19'>0</color>", 30, "#6B3A1A", "MiddleCenter", true),
                   node("Image", 160, -105, {rect(460, 90)},
                        {node("open", 0, 0, {rect(84, 84), image("Texture/Ui/red_kai", "#FFFFFF", false, true), J{{"type", "Button"}}},
                              {label("Text", 0, 2, 84, 84, "开", 40, "#B0281C", "MiddleCenter", false, true)})}),
                   label("Tip", -300, -160, 420, 32, "徒弟成功提现，你就能开一次奖池", 22, "#B08060")});

    // The fill is written out in full because image() knows no fill settings. It has the size of
    // its picture, 560 x 36, and starts at amount 0, so the bar is empty; half full would show the
    // left 280 units. The bar and the progress text are separate nodes and have to be updated
    // together.
    J leiji = card("leiji", 0, 160, 1000, 220,
                   {label("Title", -330, 70, 300, 44, "累计奖励", 34, "#9A5A2A", "MiddleLeft", false, true),
                    label("reward", -60, 70, 300, 50, "0.3元", 40, "#E0462E", "MiddleLeft", false, true),
                    node("bar", -90, -10, {rect(560, 36), image("Texture/Share/bar_bg", "#FFFFFF", true)},
                         {node("fill", 0, 0, {rect(560, 36), J{{"type", "Image"}, {"sprite", "Texture/Share/bar_fill"},
                                                              {"color", "#FFFFFF"}, {"raycastTarget", false},
                                                              {"imageType", "Filled"}, {"fillMethod", "Horizontal"},
                                                              {"fillOrigin", 0}, {"fillAmount", 0}}})}),
                    label("progress", -90, -62, 560, 40, "0/3000", 28, "#9A5A2A"),
                    label("Hint", -90, -96, 560, 30, "领取徒弟红包，攒满即可领取", 22, "#B08060"),
                    button("Btn_Claim", 360, -20, 200, 84, "Texture/Share/btn_orange", "领取", 36)});

    // The view is 920 x 770 and written empty. TuDiItem is 205 x 236, so four columns take 820 and
    // three rows 708, which gives the twelve slots visible without scrolling.
    J slots = card("TuDiCard", 0, -400, 1000, 840,
                   {label("Title", 0, 390, 900, 50, "我的徒弟", 36, "#9A5A2A", "MiddleCenter", false, true),
                    scrollView("TuDiContainer", "TuDiCard/TuDiContainer", 0, -25, 920, 770, false, {})});

    // A direct child of the panel and not of a card, so its position is in the panel's coordinates
    // and it can move across all the cards.
    J bag = node("wrapBag", 0, 0, {rect(60, 80), image("Texture/Ui/red_bag")}, {}, false);

    // The contents are children of Sheet, unlike in dimmedSheet(), so paths run through
    // ShareRes/Sheet and the offset of 60 moves everything together.
    J res = node("ShareRes", 0, 0, {rect(1080, 1920), image("", "#000000B3", false, true)},
                 {sheet("Sheet", 0, 60, 760, 640,
                        {label("Title", 0, 250, 700, 70, "恭喜获得", 50, "#6B3A1A", "MiddleCenter", false, true),
                         node("Coin", 0, 120, {rect(120, 120), image("Texture/Share/coin")}),
                         label("reward", 0, 0, 700, 90, "0", 80, "#E0462E", "MiddleCenter", false, true),
                         label("Unit", 0, -70, 700, 44, "金币", 32, "#9A5A2A"),
                         label("rewardDesc", 0, -140, 700, 44, "", 30, "#6B3A1A"),
                         button("Btn_Ok", 0, -240, 400, 100, "Texture/Share/btn_red", "开心收下", 42)})},
                 false);

    // Check is the toggle's graphic: a red picture over the orange base that marks the chosen tab.
    // Its path is built from the same name as the node, so the two cannot drift apart, but the
    // "SharePop/Tabs" part has to follow any renaming of those nodes.
    auto tab = [](const std::string& name, float x, const std::string& caption, bool on) {
        return node(name, x, 0,
                    {rect(220, 80), image("Texture/Share/btn_orange", "#FFFFFF", true, true),
                     J{{"type", "Toggle"}, {"isOn", on}, {"group", "SharePop/Tabs"}, {"graphic", "SharePop/Tabs/" + name + "/Check"}}},
                    {node("Check", 0, 0, {rect(220, 80), image("Texture/Share/btn_red", "#FFFFFF", true)}),
                     label("Label", 0, 2, 220, 80, caption, 32, "#FFFFFF", "MiddleCenter", false, true)});
    };
    // Sheet holds only the title and the close button. Content, Tabs and BtnYes are its siblings,
    // drawn over it and placed from the screen's centre. The poster has the size of its 540 x 960
    // picture, so offsets measured in the picture apply unchanged. The first tab is on, which
    // matches wx_content being shown and link_content hidden; a change of the starting tab has to
    // change both.
    J pop = node("SharePop", 0, 0, {rect(1080, 1920), image("", "#000000B3", false, true)},
                 {sheet("Sheet", 0, 0, 860, 1400,
                        {label("Title", 0, 640, 700, 70, "邀请好友赚红包", 46, "#6B3A1A", "MiddleCenter", false, true),
                         closeButton("BtnClose", 370, 640)}),
                  node("Content", 0, 80, {rect(540, 960)},
                       {node("wx_content", 0, 0, {rect(540, 960), image("Texture/Share/pop_poster")}),
                        node("link_content", 0, 0, {rect(700, 400)},
                             {node("Image", 0, 0, {rect(700, 400), image("Texture/Share/card", "#FFF1DF", true)},
                                  {label("Hint", 0, 130, 640, 50, "复制链接发给好友", 34, "#9A5A2A"),
                                   node("Image", 0, -10, {rect(640, 160), image("Texture/Share/card", "#FFFFFF", true)},
                                        {label("LinkContent", 0, 0, 600, 150, "", 26, "#6B3A1A")})})},
                             false)}),
                  node("Tabs", 0, -480, {rect(720, 80), J{{"type", "ToggleGroup"}}},
                       {tab("1", -240, "微信好友", true), tab("2", 0, "朋友圈", false), tab("3", 240, "复制链接", false)}),
                  button("BtnYes", 0, -600, 480, 110, "Texture/Share/btn_red", "分享好友", 44)},
                 false);

    // The last three are the overlays: the bag is drawn over the cards, the result sheet over the
    // bag, and the pop-up over everything. head, leiji and slots have to stay direct children, and
    // so does pop, since the scroll view and the tabs name their paths from this root.
    return node("SharePanel", 0, 0, {rect(1080, 1920)},
                {node("BG", 0, 0, {rect(1080, 1920), image("", "#F9735B", false, true)},
                      {node("TopGlow", 0, 560, {rect(1080, 800), image("", "#FFB36B80")})}),
                 label("Title", 0, 875, 800, 80, "邀请好友 领现金红包", 54, "#FFFFFF", "MiddleCenter", false, true),
                 closeButton("Btn_Close", 480, 875),
                 head, pool, leiji, slots,
                 button("Btn_Invite", 0, -885, 600, 100, "Texture/Share/btn_red", "立即邀请好友", 46),
                 bag, res, pop});
}

}  // namespace

int main(int argc, char** argv) {
    // Wrong usage returns 2, so a caller can tell it from 1, a file that could not be written.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <asset dir>\n", argv[0]);
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/";
    // The file names are part of what the screens load, and each matches its prefab's root name.
    // write() makes the Panel and Prefabs folders as needed.
    bool ok = write(dir + "Panel/Panel_Share.json", sharePanel());
    // write() comes before && ok so that it runs even after an earlier failure; one bad file does
    // not hold back the rest.
    ok = write(dir + "Panel/Panel_GoShare.json", goSharePanel()) && ok;
    ok = write(dir + "Prefabs/WxFaceItem.json", wxFaceItem()) && ok;
    ok = write(dir + "Prefabs/Withdrawitem.json", withdrawItem()) && ok;
    ok = write(dir + "Prefabs/TuDiItem.json", tuDiItem()) && ok;
    ok = write(dir + "Panel/SharePanel.json", earlierSharePanel()) && ok;
    return ok ? 0 : 1;
}
