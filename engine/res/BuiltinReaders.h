#pragma once
// Prefab readers of the engine's own component types. The resource service puts them in its
// registry when it is made. Members each type reads (all optional; value forms in Prefab.h;
// "->" marks a node path relative to the prefab root):
//
//   RectTransform    anchorMin anchorMax pivot sizeDelta anchoredPosition offsetMin offsetMax
//                    stretch (true: fill the parent)
//   Canvas           renderMode (ScreenSpaceOverlay|ScreenSpaceCamera|WorldSpace) overrideSorting
//                    sortingOrder planeDistance camera->
//   CanvasGroup      alpha interactable blocksRaycasts ignoreParentGroups
//   Image            sprite color raycastTarget imageType (Simple|Sliced|Filled) fillMethod
//                    (Horizontal|Vertical|Radial360) fillOrigin fillAmount fillClockwise
//                    preserveAspect fillCenter nativeSize (true: size of the sprite)
//   Text             text fontSize color raycastTarget alignment (UpperLeft..LowerRight)
//                    horizontalOverflow (Wrap|Overflow) verticalOverflow (Truncate|Overflow)
//                    lineSpacing fontStyle (Normal|Bold) richText outlineColor outlineDistance
//                    bestFit bestFitMinSize bestFitMaxSize
//   RectMask         -
//   Camera           orthographicSize depth backgroundColor clearFlags (SolidColor|DepthOnly|Nothing)
//   SpriteRenderer   sprite color flipX flipY sortingOrder
//   BoxCollider2D    size offset isTrigger;  CircleCollider2D  radius offset isTrigger
//   Button           the Selectable members (WidgetReaders.cpp)
//   Toggle           isOn graphic-> group->;  ToggleGroup  allowSwitchOff
//   Slider           minValue maxValue wholeNumbers direction value fillRect-> handleRect->
//   InputField       text textComponent-> placeholder-> characterLimit contentType readOnly
//                    caretBlinkRate asteriskChar
//   Scrollbar        direction size value numberOfSteps handleRect->
//   ScrollRect       horizontal vertical movementType elasticity inertia decelerationRate
//                    scrollSensitivity content-> viewport-> horizontalScrollbar-> verticalScrollbar->
//   SkeletonAnimation, ParticleEffect: see engine/anim/AnimReaders.cpp
// Every component also takes "enabled".

namespace engine {

class ComponentRegistry;

void registerBuiltinReaders(ComponentRegistry& registry);

// The groups, for registries built by hand (tools, tests).
void registerSceneReaders(ComponentRegistry& registry);    // Camera, SpriteRenderer, colliders
void registerUiReaders(ComponentRegistry& registry);       // RectTransform, Canvas, CanvasGroup, Image, Text, RectMask
void registerWidgetReaders(ComponentRegistry& registry);   // Button, Toggle, ToggleGroup, Slider, InputField, ScrollRect, Scrollbar
void registerAnimReaders(ComponentRegistry& registry);     // SkeletonAnimation, ParticleEffect

}  // namespace engine
