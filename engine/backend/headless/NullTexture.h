#pragma once
// A texture with a size and no pixels, for a backend that does not draw.

#include "engine/render/Texture.h"

namespace engine {

class NullTexture final : public Texture {
public:
    NullTexture(int w, int h) : Texture(w, h) {}
};

}  // namespace engine
