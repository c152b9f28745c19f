#pragma once
// Prefab readers of the home components, so the main scene's skin and the prefabs under
// "Prefabs/home/" can carry them ("->" a node path inside the prefab):
//   HomeTipProgress, ShopName, FlyRed, MoneyTip   -
//   MoneyFly        targetEnd-> mHomeMoney->
//   LevelProgress   mCenterTip->
//   Meteor          P1Path-> P1Path_2-> EndPath-> obj->

namespace engine {
class ComponentRegistry;
class Resources;
}  // namespace engine

namespace HomeReaders {
void Register(engine::ComponentRegistry& registry);
// Registers them with the engine's resources unless that was done already.
void EnsureRegistered(engine::Resources& resources);
}  // namespace HomeReaders
