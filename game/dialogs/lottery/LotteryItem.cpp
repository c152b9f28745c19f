/*
 * Turns one past draw into the texts of its list row. SetData fills the row's two text nodes from
 * TimeText and RowText, and skips a node or text component that the row lacks.
 */
#include "game/dialogs/lottery/LotteryItem.h"

#include <cstdio>

#include "engine/scene/Node.h"
#include "engine/ui/Text.h"
#include "game/dialogs/lottery/LotteryManager.h"
#include "game/dialogs/lottery/LotteryRules.h"

std::string LotteryItem::TimeText(const RewardDoc& doc) {
    char hm[16];
    std::snprintf(hm, sizeof hm, "%02d:%02d", doc.hour, doc.minute);
    return doc.date + " " + hm;
}

std::string LotteryItem::RowText(const RewardDoc& doc) {
    const char* title = "财运亨通";
    const char* share = "2%彩池";
    // The 2% wording set above also serves any type matched by neither branch.
    if (doc.type() == LotteryType::percentage5) {
        title = "天降鸿福";
        share = "5%彩池";
    } else if (doc.type() == LotteryType::percentage15) {
        title = "福星高照";
        share = "15%彩池";
    }
    // The amount goes through NumFormat, so a rewardNum of 3980000 reads "3,980,000红包券".
    return "<color='#E14A2F'>" + lottery::CutName(doc.NameStr()) + "</color>" + title + ",瓜分<color='#E14A2F'>" + share +
           "</color>共计<color='#E14A2F'>" + LotteryManager::NumFormat(std::to_string(doc.rewardNum), "红包券") + "</color>";
}

void LotteryItem::SetData(const RewardDoc& doc) {
    if (engine::Node* n = node().findInChildren("txt_date"))
        if (auto* t = n->getComponent<engine::ui::Text>()) t->setText(TimeText(doc));
    if (engine::Node* n = node().findInChildren("txt_str"))
        if (auto* t = n->getComponent<engine::ui::Text>()) t->setText(RowText(doc));
}
