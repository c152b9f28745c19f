#pragma once
// The sorting layers under the canvas; the value is the layer's sorting order, so scenes,
// panels, tips and notices stack in this order.

#include <array>
#include <string_view>

enum class LayerType : int {
    Scene = 50,
    Panel = 200,
    Tips = 400,
    Notice = 1000,
};

inline constexpr std::array<LayerType, 4> kLayerTypes = {LayerType::Scene, LayerType::Panel, LayerType::Tips,
                                                         LayerType::Notice};

// "Scene", "Panel", "Tips", "Notice": the names of the layer objects.
constexpr std::string_view LayerTypeText(LayerType type) {
    switch (type) {
        case LayerType::Scene: return "Scene";
        case LayerType::Panel: return "Panel";
        case LayerType::Tips: return "Tips";
        case LayerType::Notice: return "Notice";
    }
    return "Scene";
}
