#pragma once
// The mahjong table of shops of kind 2, built in code with the scene parts ControlMahjong looks
// for, laid out like the counter (board camera half height 9.5, board below y = 1.1):
//
//   Majiang                 ControlMahjong
//     BG                    back wall; Steps with Canvas/Text (moves) and Canvas/guan (level)
//     mahjongTable          table picture and its skeleton (looping "animation")
//       Seat_0 .. Seat_3    MajiangTask; Taskimg (+ NeedCommodity), Canvas/CommodityNum, CheckSign
//
// Pictures come from "Texture/mahjong/" (drawn by tools/gen_mahjong_art); a missing one is
// drawn as a stand-in.

namespace engine {
class Engine;
class Node;
}  // namespace engine

engine::Node& buildMahjongTable(engine::Engine& engine, engine::Node& parent);
