#pragma once
// UiRenderer: the engine service that draws each frame and answers "what is under the pointer".
//
// A drawn frame: clear (first camera's background), the world renderers of every camera by
// camera depth, then every canvas layer by (sortingOrder, tree order), each walked in tree order
// (children after their parent), skipping inactive nodes and disabled components, with
// canvas-group alpha and RectMask clipping applied.
//
// The raycast list (raycastable graphics in paint order with their screen quads, topmost last)
// is built lazily, at most once a frame, also when the backend does not draw; its pointers are
// valid until the end of the frame it was built in.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"
#include "engine/loop/EngineService.h"
#include "engine/render/DrawContext.h"
#include "engine/ui/DrawList.h"

namespace engine {

class Engine;
class Node;
class Camera;
class WorldRenderer;

namespace ui {
class Canvas;
class Graphic;
}

struct RaycastEntry {
    ui::Graphic* graphic = nullptr;
    Node* node = nullptr;
    const ui::Canvas* canvas = nullptr;   // the layer's canvas
    Vec2 quad[4];                         // screen px: lower-left, upper-left, upper-right, lower-right
    Affine2 screenToLocal;                // screen px -> graphic local space
    bool hasClip = false;
    Rect clip;                            // screen px, x, y = top-left
    bool interactable = true;             // canvas groups up the chain allow interaction
    int sortingOrder = 0;
    // Inside the quad, inside the clip, and the graphic's own hit test agrees.
    bool contains(Vec2 screenPx) const;
};

class UiRenderer final : public EngineService {
public:
    explicit UiRenderer(Engine& engine);
    ~UiRenderer() override;

    void render() override;
    void endFrame() override;
    void shutdown() override;

    // Draws a whole frame into the backend now (beginFrame ... endFrame).
    void drawFrame();
    // Asks the next render() to draw even when the backend does not draw every frame.
    void requestDraw() { drawRequested_ = true; }

    const std::vector<RaycastEntry>& raycastList();
    // Entries under the point, topmost first.
    void raycast(Vec2 screenPx, std::vector<const RaycastEntry*>& hits);

    // Active cameras in draw order.
    const std::vector<Camera*>& cameras();
    // Screen pixels per design unit of screen-space root canvases.
    float canvasScale() const;

    // Registration, called by the components themselves.
    void addCamera(Camera* c);
    void removeCamera(Camera* c);
    void addWorldRenderer(WorldRenderer* r);
    void removeWorldRenderer(WorldRenderer* r);
    void addCanvas(ui::Canvas* c);
    void removeCanvas(ui::Canvas* c);

    // Forgets the cached raycast list (the next raycastList() rebuilds it).
    void invalidate() { raycastFrame_ = ~uint64_t(0); }

    // What the last drawn frame contained (tests and stats; after the frame its pointers are only
    // good for comparison).
    const ui::DrawList& lastDrawList() const { return drawList_; }
    uint64_t framesDrawn() const { return framesDrawn_; }

private:
    struct Layer {
        ui::Canvas* canvas;
        int order;
    };
    struct WalkState {
        Affine2 canvasToScreen;
        float alpha = 1;
        bool interactable = true;
        bool blocks = true;
        bool hasClip = false;
        Rect clip;
        int clipIndex = -1;
    };
    void collectLayers();
    void buildUi(bool forDraw, bool forRaycast);
    void walk(Node& node, WalkState st, const Layer& layer, bool forDraw, bool forRaycast);
    void inheritedState(ui::Canvas& canvas, WalkState& st);
    void collectWorld();
    void indexTree(Node& node);
    bool treeLess(const Node* a, const Node* b);
    void sortCameras();

    Engine& engine_;
    std::vector<Camera*> cameras_;
    bool camerasDirty_ = false;
    std::vector<WorldRenderer*> worldRenderers_;
    std::vector<ui::Canvas*> canvases_;
    std::vector<Layer> layers_;
    struct WorldItem {
        WorldRenderer* renderer;
        float z;
        uint64_t treeIndex;
    };
    std::vector<WorldItem> worldOrder_;
    std::unordered_map<const Node*, uint64_t> treeIndex_;
    uint64_t treeCounter_ = 0;
    std::vector<const Node*> chainA_, chainB_;
    ui::DrawList drawList_;
    std::vector<RaycastEntry> raycast_;
    uint64_t raycastFrame_ = ~uint64_t(0);
    uint64_t framesDrawn_ = 0;
    bool drawRequested_ = false;
    bool shutDown_ = false;
    DrawContext ctx_;
};

}  // namespace engine
