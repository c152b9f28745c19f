#pragma once
// A picture uploaded to the backend. Sprites are rectangles of a texture.

#include <memory>
#include <string>

#include "engine/core/Math.h"

namespace engine {

class Texture {
public:
    virtual ~Texture() = default;
    int width() const { return width_; }
    int height() const { return height_; }
    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }

protected:
    Texture(int w, int h) : width_(w), height_(h) {}

private:
    int width_;
    int height_;
    std::string name_;
};

// A region of a texture with the size it is drawn at by default (its "native size" in pixels)
// and its border for nine-slice drawing (left, bottom, right, top in pixels; zero: plain).
struct Sprite {
    std::shared_ptr<Texture> texture;
    Rect region;               // in texture pixels, y down from the top-left; w=0: whole texture
    float pixelsPerUnit = 100; // world sprites: texture pixels per world unit
    float border[4] = {0, 0, 0, 0};
    std::string path;

    float width() const { return region.w > 0 ? region.w : (texture ? float(texture->width()) : 0.f); }
    float height() const { return region.h > 0 ? region.h : (texture ? float(texture->height()) : 0.f); }
};

}  // namespace engine
