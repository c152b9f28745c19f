#pragma once
// The earlier share screen, a scene object on the skin "Panel/SharePanel": the apprentice slots
// (TuDiContainer, one TuDiItem each) whose red bags carry today's contribution to the
// cumulative reward (LeiJiItem), the prize pool that pays once per apprentice who withdrew
// (JiangChi), the result sheet "ShareRes" and the share pop-up "SharePop". It runs on the
// earlier invitation interface (ShareHttpManager, ShareDataManager and the day records of
// EarlierShareStore).
//
// Ours: the screen hides itself when the list cannot be loaded (nothing on it could work);
// an empty slot opens the share pop-up; the prize pool's no-data text is well-formed markup.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "protocol/InviteRecords.h"

namespace engine {
class Node;
}

class SharePanel;

class TuDiItem : public engine::Component {
public:
    static constexpr const char* kPrefab = "Prefabs/TuDiItem";
    std::string_view typeName() const override { return "TuDiItem"; }

    // The empty look: the add sprite, no name, "点击邀请", no red bag.
    void SetEmpty();
    // An apprentice: picture, name, today's contribution v and the red bag when v exceeds what
    // was already taken from this apprentice today.
    void SetData(const protocol::DiscipleResponse& d);
    // A tap: with the red bag shown, v flies to the cumulative reward and is recorded as taken.
    void OnTap();

    std::optional<protocol::DiscipleResponse> data;
    int value = 0;

private:
    void setText(std::string_view path, const std::string& t);
    void setHead(const std::string& sprite);
};

class TuDiContainer : public engine::Component {
public:
    std::string_view typeName() const override { return "TuDiContainer"; }
    void start() override;
    // SlotCount slots, the first ones filled; scrolling only past the dozen.
    void SetData(const std::vector<protocol::DiscipleResponse>& list);
    engine::Node* Content() const;
};

class JiangChi : public engine::Component {
public:
    static constexpr const char* kNone = "邀请好友成功提现即可领大额红包";
    std::string_view typeName() const override { return "JiangChi"; }
    void start() override;
    void SetData(const std::optional<protocol::DiscipleResponseContent>& d);
    void OnOpen();

    int remaining = 0;  // apprentices with status 2: openings left
    int all = 0;        // status 2 or 3: openings ever
    std::vector<int> openable;  // their uids, the next one to report first

private:
    void pulse(bool on);
    bool pulsing_ = false;
};

class LeiJiItem : public engine::Component {
public:
    static constexpr const char* kTooLittle = "邀请徒弟获取提现奖励";
    std::string_view typeName() const override { return "LeiJiItem"; }
    void start() override;
    void SetData(const std::optional<protocol::DiscipleResponseContent>& d);
    // Recomputes the reward, its target and today's progress from the stored records.
    void Refresh();
    void OnClaim();

    int target = 0;
    int progress = 0;
};

class SharePanel : public engine::Component {
public:
    static constexpr const char* kSkin = "Panel/SharePanel";
    static inline SharePanel* instance = nullptr;
    std::string_view typeName() const override { return "SharePanel"; }

    // The screen made from its skin under `parent` (the canvas), or null without the skin.
    static SharePanel* Open(engine::Node& parent);

    void awake() override;
    void start() override;
    void onDestroy() override;

    void LoadData();
    void openSharePop();
    void openWithDraw();
    void openShareRes(int coin);
    void closeShareRes();
    void flyToLeiJi(engine::Node& from);
    // The cash balance of the head, with two decimals.
    void refreshMoney();

    // The companions register here when they start.
    std::function<void(const std::vector<protocol::DiscipleResponse>&)> onList;
    std::function<void(const std::optional<protocol::DiscipleResponseContent>&)> onPool;
    std::function<void(const std::optional<protocol::DiscipleResponseContent>&)> onLeiJi;
    std::function<void()> onLeiJiRefresh;

private:
    void onClick(const std::string& name);
};
