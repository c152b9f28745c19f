#pragma once
// Prefab readers of the engine's own component types. The resource service puts them in its
// registry when it is made; each group lives next to the others of its module's kind.

namespace engine {

class ComponentRegistry;

void registerBuiltinReaders(ComponentRegistry& registry);

// The groups, for registries built by hand (tools, tests).
void registerSceneReaders(ComponentRegistry& registry);    // Camera, SpriteRenderer, colliders
void registerUiReaders(ComponentRegistry& registry);       // RectTransform, Canvas, CanvasGroup, Image, Text, RectMask
void registerWidgetReaders(ComponentRegistry& registry);   // Button, Toggle, ToggleGroup, Slider, InputField, ScrollRect, Scrollbar
void registerAnimReaders(ComponentRegistry& registry);     // SkeletonAnimation, ParticleEffect

}  // namespace engine
