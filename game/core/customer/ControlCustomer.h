#pragma once
// ControlCustomer: the shop counter of the queue-mode levels. Three waiting places hold the
// customers; units made on the board fly to the first customer who wants them; a complete
// order cheers, leaves a coin shower and walks out; a customer out of patience says an angry
// phrase and walks out unserved. The level is won when Levelok customers are served, lost
// when the moves run out first.
//
// Scene parts, by path relative to the parent of this component's node (see CounterScene.h):
//   MoveObj, WaitObj, BackObj        arriving customers, the places, leaving customers
//   BG, BG/Table, BG/Cumputer, BG/Gift, BG/Shopowner/syy1, BG/Shopowner/syy
//   BG/Steps, BG/Steps/Canvas/Text (moves left), BG/Steps/Canvas/guan (level number)
//   EffectCamera, MahjongPass, Canvas
// WaitObj gets 2 x mCustomerNum children at the first level: "Pos_0".."Pos_2" (the places,
// left to right, MoveDistance apart) and "Pos_r0".."Pos_r2" (coin-shower anchors at the same
// spots). A place is occupied when it has a child.
//
// Timed steps run on the engine: the 1 s wait before a later level's first customers, the
// 1.5 s anger and cheer sequences, the 1.5 s before a won level is reported, the 0.25 s bubble
// pulses. instance / Ins() is the counter that started the current level.

#include <string>
#include <vector>

#include "engine/loop/Scheduler.h"
#include "engine/scene/Component.h"
#include "engine/scene/Node.h"
#include "game/core/level/ModeSelection.h"
#include "game/framework/msg/IMsgSender.h"

namespace engine {
class Camera;
class SkeletonAnimation;
class SpriteRenderer;
namespace ui {
class Text;
}
}  // namespace engine

class Customer;

class ControlCustomer : public engine::Component, public ModeSelection::OrderSide, public IMsgSender {
public:
    static constexpr const char* kFigurePath = "CustomerObj/";
    static constexpr const char* kCoinShowerPath = "Prefabs/saqian";
    // Where the counter's scenery pictures live: kSceneryRoot + "BGGoods_<shop>/..." and
    // kSceneryRoot + "BG_<shop>/home_bg_<n>".
    static constexpr const char* kSceneryRoot = "Texture/counter/";
    static constexpr double kNextLevelDelay = 1.0;
    static constexpr double kCheerTime = 1.5;
    static constexpr double kWinDelay = 1.5;
    static constexpr double kPulseTime = 0.25;

    static const std::vector<std::string>& AngryPhrases();

    // Folder of the figure templates "<figurePath><n>".
    std::string figurePath = kFigurePath;
    int mCustomerNum = 3;
    float IntervalTime = 0.8f;
    int Seconds = 10;
    int RichSeconds = 20;
    float MoveDistance = 1;
    int MaxSteps = 28;
    int Levelok = 0;
    int CompleteCustomer = 0;
    int mCustomer = 0;
    std::vector<std::string> GetAngryStr = AngryPhrases();
    bool isUpdate = false;
    bool isWaitNextLevel = false;
    bool isGameStop = false;
    bool Golevel = false;
    bool isLoadGolevel = false;

    engine::NodeRef MoveObj, WaitObj, BackObj;
    engine::NodeRef BG, Table, Cumputer, Gift, Steps, EffectCamer, MahjongPass, UIcanves;
    engine::SkeletonAnimation* Shopowner = nullptr;   // "BG/Shopowner/syy1"
    engine::SkeletonAnimation* shopowner1 = nullptr;  // "BG/Shopowner/syy"
    engine::ui::Text* SeepsTex = nullptr;
    engine::ui::Text* guan = nullptr;

    static ControlCustomer* instance;
    // The current counter; null when none started a level or it is gone.
    static ControlCustomer* Ins();

    // ---- called by the level ----
    void Init() override;
    void GetsynthesisNumber(int Commodity, int number, engine::Node* Mapobj);
    void UpdateSteps(int step);
    std::vector<int> GetWaitCustomerList() const;
    void GameStop() override;
    void GameGo();
    void CloseNextLevel();

    // ---- ModeSelection::OrderSide ----
    void GetSynthesis(int commodity, int number, engine::Node* mapobj) override { GetsynthesisNumber(commodity, number, mapobj); }
    void UpdateStep(int step) override { UpdateSteps(step); }
    std::vector<int> WaitKinds() const override { return GetWaitCustomerList(); }
    void PlayGame() override { GameGo(); }

    // ---- counter steps (public for customers, tools and tests) ----
    // Moves waiting customers left into free places and fills free places with new customers.
    void CreatCustomer();
    // Shows the scenery of the current shop and level.
    void UpdateScence();
    // The served customer cheers, leaves its coin shower and walks out 1.5 s later.
    void CustormerBack(Customer& customer);
    // Sends a customer out under BackObj and fills the queue.
    void Customereffect(Customer& customer);
    // Shop owner mood: 1 calm, 2 upset, 3 happy ("animation0" + type, looping).
    void ShopownewSpin(int type);

    // Waiting place i (0-based, left to right), its coin-shower anchor, and its customer.
    engine::Node* Place(int index) const;
    engine::Node* Anchor(int index) const;
    Customer* WaitingCustomer(int index) const;
    // Index of the leftmost free place, or -1.
    int FirstEmptyPlace() const;
    // Customers under MoveObj, then those in the places left to right, then those under BackObj.
    std::vector<Customer*> Arriving() const;
    std::vector<Customer*> Waiting() const;
    std::vector<Customer*> Leaving() const;

    std::string_view typeName() const override { return "ControlCustomer"; }
    std::string MsgSenderText() const override { return "ControlCustomer"; }

protected:
    void onDestroy() override;

private:
    void FindParts();
    void BuildPlaces();
    void SendPreviousAway(int newLevelId);
    void FitCameras();
    void ShowSteps();
    Customer* MakeCustomer(int figure);
    int DrawFigureNumber();
    void Pulse(engine::Node& bubble);
    void SetPicture(engine::NodeRef& target, const std::string& path, bool visible);

    engine::WaitHandle spawnWait_;
    engine::WaitHandle winWait_;
};
