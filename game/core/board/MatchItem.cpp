/*
 * Carries one tile from use to use: Reset or SetProp gives it a kind and shows it, Optional and
 * Selected raise it above the dimming overlay, and removal bursts and hides it until the board
 * fills it again. Two nodes share the animation: the tile's own node carries the timed steps,
 * while the node from AniNode carries the pop and the shake, so one can normally run beside the
 * other. Child parts are looked up once, on first use, and a part that is absent is skipped.
 * Pointer input goes the other way, from the tile to its board.
 */
#include "game/core/board/MatchItem.h"

#include <algorithm>

#include "engine/anim/SkeletonAnimation.h"
#include "engine/input/BoxCollider2D.h"
#include "engine/input/Collider2D.h"
#include "engine/input/Input.h"
#include "engine/loop/Engine.h"
#include "engine/scene/SpriteRenderer.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Text.h"
#include "game/config/ShopConfig.h"
#include "game/core/board/BoardArt.h"
#include "game/core/board/EffectBase.h"
#include "game/core/board/EffectPool.h"
#include "game/core/board/MatchGame.h"
#include "game/core/level/GameMng.h"
#include "game/core/level/ModeSelection.h"
#include "game/framework/audio/AudioController.h"
#include "game/framework/util/GameUtil.h"

namespace {

constexpr float kLineStraightScale = 0.47f;
constexpr float kLineDiagonalScale = 0.65f;
constexpr float kGoodsDepth = -3.f;

void setActive(const engine::NodeRef& ref, bool on) {
    if (engine::Node* n = ref.get()) n->setActive(on);
}

void playSound(const char* name) { AudioController::Ins().PlayEffect(name); }

// The upper bound 16 must be exclusive, since digits[16] is the terminating zero. Five random
// digits can repeat, so a node name is a label and not a key.
std::string hexTag(engine::Random& rng) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out(5, '0');
    for (char& ch : out) ch = digits[rng.range(0, 16)];
    return out;
}

}  // namespace

// The underscore keeps cells apart: row 1, column 11 gives "1_11" and row 11, column 1 gives
// "11_1".
std::string MatchItem::Key() const { return std::to_string(row) + "_" + std::to_string(column); }

engine::Node& MatchItem::AniNode() {
    engine::Node* n = ani.get();
    return n ? *n : node();
}

void MatchItem::SetUp() {
    if (setUp_) return;
    setUp_ = true;
    engine::Node& self = node();
    icon = self.findInChildren("icon");
    icon_bg = self.findInChildren("icon_bg");
    text = self.findInChildren("Text");
    point = self.findInChildren("point");
    quanquan = self.findInChildren("quanquan");
    line = self.findInChildren("line");
    engine::Node* a = self.findInChildren("ani");
    if (!a) {
        auto* sk = self.findComponentInChildren<engine::SkeletonAnimation>();
        // The line template may have a skeleton of its own; taking that one would make the pop and
        // the shake move the line instead of the goods picture.
        if (sk && &sk->node() != line.get()) a = &sk->node();
    }
    if (!a && icon && icon->parent()) a = icon->parent();
    ani = a ? a : &self;
    if (!icon) BoardArt::LogMissingPart(self, "icon");
    // The glow sits behind the goods picture and the lines between the two, whatever the tree
    // order of neighbouring tiles: equal drawing orders are sorted farther (larger z) first.
    if (engine::Node* g = icon_bg.get()) {
        auto p = g->localPosition();
        g->setLocalPosition({p.x, p.y, 0.02f});
    }
    if (engine::Node* l = line.get()) {
        auto p = l->localPosition();
        l->setLocalPosition({p.x, p.y, 0.01f});
        // The template stays inactive, so a clone has to be switched on by SetLine.
        l->setActive(false);
    }
    if (!self.getComponent<engine::Collider2D>()) self.addComponent<engine::BoxCollider2D>().setSize({1.f, 1.f});
}

// Reads parts that SetUp finds, so its callers run SetUp first.
void MatchItem::SetOrder(int order) {
    auto apply = [order](const engine::NodeRef& ref) {
        if (engine::Node* n = ref.get())
            if (auto* r = n->getComponent<engine::SpriteRenderer>()) r->setSortingOrder(order);
    };
    apply(icon);
    apply(icon_bg);
    // A tile base drawn under the goods picture (when the template has one) follows it.
    if (engine::Node* base = AniNode().find("bg"))
        if (auto* r = base->getComponent<engine::SpriteRenderer>()) {
            r->setSortingOrder(order);
            auto p = base->localPosition();
            // After this call the base and the glow share one drawing order, so depth decides:
            // 0.03 lies behind the glow at 0.02. A base already farther back keeps its depth.
            if (p.z < 0.03f) base->setLocalPosition({p.x, p.y, 0.03f});
        }
}

void MatchItem::SetPicture(const std::string& path) {
    if (engine::Node* n = icon.get())
        if (auto* r = n->getComponent<engine::SpriteRenderer>()) {
            if (auto sprite = BoardArt::TilePicture(path, level)) r->setSprite(*sprite);
        }
}

// The fields are set before the name and the picture because Key reads row and column, and
// SetPicture reads level.
void MatchItem::Reset(int lvl, int shopId, int r, int c) {
    SetUp();
    level = lvl;
    row = r;
    column = c;
    shopId_ = shopId;
    itemType = ItemType::common;
    engine::Engine* e = engine();
    if (!e) e = engine::Engine::current();
    node().setName("item_" + (e ? hexTag(e->random()) : std::string("00000")) + "_" + Key());
    SetPicture("Texture/" + std::to_string(shopId) + "/" + std::to_string(lvl));
    // For shop 2 and level 3 the glow is "Texture/2/3_guang", or the shared "Texture/2/guang" when
    // the shop has isUnite. An unknown shop uses the per-level path.
    const ShopConfig* shop = ShopConfig::Get(shopId);
    std::string glow = shop && shop->isUnite ? "Texture/" + std::to_string(shopId) + "/guang"
                                             : "Texture/" + std::to_string(shopId) + "/" + std::to_string(lvl) + "_guang";
    if (engine::Node* g = icon_bg.get())
        if (auto* rr = g->getComponent<engine::SpriteRenderer>())
            if (auto sprite = BoardArt::GlowPicture(glow)) rr->setSprite(*sprite);
    Show(false);
}

// Row and column are not set here, yet the name uses them, so the caller places the tile first.
// Counts above 9 are capped (12 becomes 9), but there is no lower limit: the count must match an
// ItemType value.
void MatchItem::SetProp(int count) {
    SetUp();
    int type = std::min(count, 9);
    itemType = static_cast<ItemType>(type);
    engine::Engine* e = engine();
    if (!e) e = engine::Engine::current();
    node().setName("item_" + (e ? hexTag(e->random()) : std::string("00000")) + "_" + Key());
    if (engine::Node* n = icon.get())
        if (auto* r = n->getComponent<engine::SpriteRenderer>())
            if (auto sprite = BoardArt::PropPicture("Texture/prop/" + std::to_string(type), type)) r->setSprite(*sprite);
    Show(false);
}

// Also the way back from a highlight or a chain: it undoes the glow, number, ring, lines and
// raised order that Optional, Selected and SetLine leave.
void MatchItem::Show(bool isAni) {
    SetUp();
    ResetLine();
    setActive(text, false);
    setActive(point, false);
    setActive(quanquan, false);
    setActive(icon_bg, false);
    status = ItemStatus::showIng;
    AniNode().setLocalScale(engine::Vec3::one());
    node().setActive(true);
    if (engine::Node* n = icon.get())
        if (auto* r = n->getComponent<engine::SpriteRenderer>()) r->setColor(engine::Color::white());
    if (isAni) PlayItemScale();
    SetOrder(kNormalOrder);
}

// Restores both scales because a removal can end with the node at 1.2 and a pop can be cut off
// midway. Lines stay attached, hidden with the tile, until ResetLine runs, at the latest in the
// next Show.
void MatchItem::Hide() {
    if (engine::Engine* e = engine()) {
        e->tweens().kill(node());
        e->tweens().kill(AniNode());
    }
    node().setLocalScale(engine::Vec3::one());
    AniNode().setLocalScale(engine::Vec3::one());
    status = ItemStatus::hide;
    node().setActive(false);
}

void MatchItem::Optional(std::function<void()> action, float timer) {
    SetUp();
    status = ItemStatus::option;
    SetOrder(kHighlightOrder);
    setActive(icon_bg, true);
    if (!action) return;
    // Comes before the timer below: AniNode can fall back to the tile's own node, and the pop
    // first kills the tweens on its node, which would include the timer.
    PlayItemScale();
    engine::Engine* e = engine();
    if (!e) return;
    timed_.kill();
    // The node normally rests at scale 1, so scaling it to 1 shows nothing and merely serves as a
    // delay of `timer` seconds.
    timed_ = e->tweens().scale(node(), 1.f, timer).onComplete(std::move(action));
}

void MatchItem::Selected(int index) {
    SetUp();
    // The board is handed this tile every frame while the pointer rests on it; without this check
    // the sound and the pop would restart each time. A new index therefore needs a change of
    // status first.
    if (status == ItemStatus::Selected) return;
    status = ItemStatus::Selected;
    seleIndex = index;
    if (engine::Node* t = text.get()) {
        t->setActive(true);
        if (auto* label = t->findComponentInChildren<engine::ui::Text>()) label->setText(std::to_string(index));
    }
    setActive(icon_bg, true);
    if (engine::Node* q = quanquan.get()) {
        q->setActive(true);
        EffectBase::Play(*q);
    }
    SetOrder(kHighlightOrder);
    playSound("link");
    PlayItemScale();
}

void MatchItem::PlayItemScale() {
    engine::Engine* e = engine();
    if (!e) return;
    engine::Node& a = AniNode();
    auto& tw = e->tweens();
    tw.kill(a);
    // A pop cut off by the kill may have left the scale at, say, 1.1; starting from 1 keeps
    // repeated pops the same size. The whole clip takes 0.12 + 0.18 = 0.3 s.
    a.setLocalScale(engine::Vec3::one());
    auto& seq = tw.sequence(a);
    seq.append(tw.scale(a, 1.18f, 0.12).setEase(engine::Ease::OutQuad));
    seq.append(tw.scale(a, 1.f, 0.18).setEase(engine::Ease::OutBack));
    // A tile hidden meanwhile comes back from the pool at its normal size.
    seq.onComplete([this] {
        if (status == ItemStatus::hide) AniNode().setLocalScale(engine::Vec3::one());
    });
}

// Swings between -7 and 7 degrees, 0.07 s each way, without an end of its own. Hide and
// PlayItemScale also kill this tween but leave the tilt, so StopShake is needed to level the tile.
void MatchItem::PlayShake() {
    engine::Engine* e = engine();
    if (!e) return;
    engine::Node& a = AniNode();
    e->tweens().kill(a);
    a.setLocalEulerAngles({0, 0, -7});
    e->tweens().localRotate(a, {0, 0, 7}, 0.07).setEase(engine::Ease::InOutSine).setLoops(engine::Tween::kInfinite,
                                                                                           engine::LoopType::Yoyo);
}

void MatchItem::StopShake() {
    if (engine::Engine* e = engine()) e->tweens().kill(AniNode());
    AniNode().setLocalEulerAngles({0, 0, 0});
    node().setLocalEulerAngles({0, 0, 0});
}

void MatchItem::ResetLine() {
    for (auto& ref : lines)
        if (engine::Node* n = ref.get()) n->destroy();
    lines.clear();
}

// The index in this class's bouns is the angle, so the table's order matters. From row 4, column 4
// to row 3, column 5 the step is (-1, 1), entry 7: 315 degrees, odd and so diagonal. Cells that
// are not neighbours give 0 with isscale false, while a real step at 0 degrees gives true.
float MatchItem::GetAngle(const MatchItem& a, const MatchItem& b, bool& isscale) const {
    int dr = b.row - a.row;
    int dc = b.column - a.column;
    for (int i = 0; i < 8; ++i)
        if (bouns[i][0] == dr && bouns[i][1] == dc) {
            isscale = i % 2 == 0;
            return float(i) * 45.f;
        }
    isscale = false;
    return 0.f;
}

void MatchItem::SetLine(MatchItem& target, float speed) {
    SetUp();
    engine::Node* templ = line.get();
    if (!templ || !templ->parent()) return;
    engine::Node& copy = templ->parent()->addChild(templ->clone());
    copy.setName("line");
    lines.push_back(&copy);
    copy.setActive(true);
    // Above the goods pictures: a tile's picture fills its whole cell.
    for (auto* r : copy.getComponentsInChildren<engine::SpriteRenderer>()) r->setSortingOrder(kLineOrder);
    bool straight = false;
    float angle = GetAngle(*this, target, straight);
    engine::Vec3 at = node().position();
    // Takes x and y from the tile but keeps the copy's own z, which holds the line's depth.
    copy.setPosition({at.x, at.y, copy.position().z});
    copy.setLocalEulerAngles({0, 0, angle});
    float length = straight ? kLineStraightScale : kLineDiagonalScale;
    // Zero or a negative speed counts as 1, which also avoids a division by zero below; speed 2
    // grows the line in 0.15 s.
    float rate = speed > 0 ? speed : 1.f;
    if (auto* sk = copy.findComponentInChildren<engine::SkeletonAnimation>()) {
        sk->setTimeScale(rate);
        sk->setAnimation(0, "animation", false);
        // The skeleton clip does the growing here, so the full length is set at once.
        copy.setLocalScale({1, length, 1});
        return;
    }
    // Without a skeleton the line grows from this tile toward the target.
    copy.setLocalScale({1, 0.f, 1});
    if (engine::Engine* e = engine()) e->tweens().scale(copy, engine::Vec3{1, length, 1}, kLineTime / rate).setEase(engine::Ease::OutQuad);
    else copy.setLocalScale({1, length, 1});
}

void MatchItem::PlayEff() {
    engine::Node* fx = xiaochu.get();
    if (!fx) {
        engine::Node* parent = node().parent();
        if (!parent) return;
        auto made = BoardArt::Instantiate("Prefabs/xiaochu");
        if (!made) return;
        // The burst hangs under the tile's parent, because Hide switches the tile off right after
        // PlayEff and would take a child effect with it. It is kept in xiaochu and replayed on
        // later removals.
        fx = &parent->addChild(std::move(made));
        fx->setName("xiaochu");
        xiaochu = fx;
    }
    fx->setActive(true);
    engine::Vec3 at = node().position();
    fx->setPosition({at.x, at.y, at.z - 0.1f});
    fx->setLocalScale(engine::Vec3::one());
    EffectBase::Play(*fx);
}

void MatchItem::SendGoods() {
    engine::Node* effect = EffectPool::Ins().GetEffect("movexing", 2.f);
    if (effect) {
        engine::Vec3 at = node().position();
        effect->setPosition({at.x, at.y, kGoodsDepth});
    }
    // The effect is passed on with the goods and may be null; the unit still counts. With no mode
    // to take it, it goes straight back to the pool.
    if (ModeSelection* mode = ModeSelection::Ins()) mode->GetSynthesis(level, 1, effect);
    else if (effect) EffectPool::Ins().RecoverEffect(*effect);
}

void MatchItem::Eliminate(std::function<void()> action, bool delay) {
    // The action comes last because it may let the board reuse this tile: by then it is hidden,
    // and its itemType and level have already been read for the goods.
    auto step = [this, action = std::move(action)] {
        playSound("bao");
        PlayEff();
        Hide();
        if (itemType == ItemType::common) SendGoods();
        if (action) action();
    };
    engine::Engine* e = engine();
    if (!delay || !e) {
        step();
        return;
    }
    // Drops a pending Optional action, so it cannot fire on a tile that is leaving.
    timed_.kill();
    timed_ = e->tweens().scale(node(), 1.2f, 0.05).onComplete(std::move(step));
}

void MatchItem::Eliminate() {
    playSound("bao");
    PlayEff();
    Hide();
}

void MatchItem::onMouseOver() {
    engine::Engine* e = engine();
    if (!e || !board_) return;
    // Tests for a held button rather than a fresh press, so tiles the drag enters later join in
    // too.
    if (!e->input().getMouseButton(0)) return;
    if (!GameMng::Instance().canOperate) return;
    if (GameUtil::IsPointerOverUIObject()) return;
    board_->AddSelected(this);
}
