#pragma once
// The shop counter of the queue-mode levels, built in code: the scene parts ControlCustomer
// looks for, laid out for the board camera (orthographic half height 9.5 on a 9:16 screen,
// board below y = 1.1, counter above it).
//
//   TopGame
//     Canvas              the UI canvas (first, so a search by name finds it before the others)
//     Customer            ControlCustomer (places 3.3 units apart, the first at x = -3.3)
//     BG                  back wall and floor; Table (counter), Cumputer, Gift,
//                         Shopowner/syy1 and Shopowner/syy (figures), Steps (moves and level
//                         sign with Canvas/Text and Canvas/guan)
//     WaitObj             the waiting places, made by the first level start
//     MoveObj, BackObj    right of the screen: customers arrive from there and leave to it
//     EffectCamera, MahjongPass
//
// Drawing orders: scenery -20 .. -4, shop owner -8 (behind the counter), leaving customers 0,
// waiting customers 4, order bubbles 10 .. 12; texts and effects draw in world-space canvases
// above all of these.

#include <memory>
#include <string>

#include "engine/scene/Node.h"

namespace engine {
class Engine;
class Resources;
}  // namespace engine

namespace counter {
inline constexpr float kPlaceY = 1.45f;        // feet line of the waiting customers
inline constexpr float kFirstPlaceX = -3.3f;
inline constexpr float kPlaceSpacing = 3.3f;
inline constexpr float kOffscreenX = 7.2f;     // where customers come from and walk off to
inline constexpr int kSceneryOrder = -20;
inline constexpr int kTableOrder = -5;
inline constexpr int kOwnerOrder = -8;
inline constexpr int kTableGoodsOrder = -4;
}  // namespace counter

// Makes "TopGame" (see above) under `parent` and returns it; its child "Customer" carries the
// ControlCustomer, which ModeSelection starts.
engine::Node& buildCounter(engine::Engine& engine, engine::Node& parent);

// Registers the prefab reader of the Customer component ("customerType": "Normal" |
// "GaiLiuzi" | "TakeOut" | "TheRich" or 0..3, "MoveSpeed"). Idempotent.
void RegisterCustomerReaders(engine::Resources& resources);

// A plain customer with every part a figure template has (bubble, goods picture, units text,
// patience slider, angry phrase, served mark, figure), for a template that does not load.
std::unique_ptr<engine::Node> MakePlaceholderCustomer(const std::string& name);
