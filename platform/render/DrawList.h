#pragma once
#include <cstdint>
#include <vector>

#include "platform/Math.h"
#include "platform/scene/Graphics.h"

// A rectangle in canvas units: centre and full size, y upward.
struct CanvasRect {
    float cx = 0, cy = 0, w = 0, h = 0;
    bool Contains(float x, float y) const {
        return x >= cx - w * 0.5f && x <= cx + w * 0.5f && y >= cy - h * 0.5f && y <= cy + h * 0.5f;
    }
    CanvasRect Intersect(const CanvasRect& o) const;
};

// One flat draw command. Text commands point at their Text component, which outlives the list.
// A command of alpha 0 (or a text with nothing to show) draws nothing but keeps its place.
struct DrawCmd {
    enum class Kind : uint8_t { Rect, Simple, Sliced, Tiled, Text, ClipPush, ClipPop };
    Kind kind = Kind::Rect;
    CanvasRect rect;   // where, in canvas units
    Vec2 scale{1, 1};  // world scale (sliced borders and tiles scale with it)
    Color color;       // final colour, subtree alpha included
    const Sprite* sprite = nullptr;
    const Text* text = nullptr;  // Kind::Text
    bool outline = false;        // Kind::Text: also draw the outline
    Color outlineColor;
    Vec2 outlineDistance;
    // The object it was built from (nullptr for what the stage adds): a command is known again by
    // it from frame to frame, wherever it moved in the list.
    const SceneObject* source = nullptr;
};

// Where the camera looks: canvas units to pixels.
struct View {
    int pixelWidth = 640, pixelHeight = 1136;
    float halfHeight = 568;  // canvas units from the centre to the top edge
    float PixelsPerUnit() const { return halfHeight > 0 ? pixelHeight / (2 * halfHeight) : 1; }
    // Canvas (y up, origin at the centre) to pixels (y down, origin top left).
    float ToPixelX(float x) const { return pixelWidth * 0.5f + x * PixelsPerUnit(); }
    float ToPixelY(float y) const { return pixelHeight * 0.5f - y * PixelsPerUnit(); }
    float ToCanvasX(float px) const { return (px - pixelWidth * 0.5f) / PixelsPerUnit(); }
    float ToCanvasY(float py) const { return (pixelHeight * 0.5f - py) / PixelsPerUnit(); }
};

struct HitTarget {
    SceneObject* object;
    CanvasRect rect;
    CanvasRect clip;
    bool clipped;
};

struct DrawList {
    View view;
    Color clear{0, 0, 0, 1};
    std::vector<DrawCmd> cmds;
    std::vector<HitTarget> targets;  // in draw order: the last one containing a point is on top
    void Clear() {
        cmds.clear();
        targets.clear();
    }
};

// Fills `out` from the scene, in draw order (parents before children, siblings in order).
// Every shown object with a picture or a text has its commands whatever its alpha, so the list's
// shape changes only with the scene's. Reuses the list's storage, so a steady scene builds
// without allocating.
void BuildDrawList(const Scene& scene, DrawList& out);

class Renderer {
public:
    virtual ~Renderer() = default;
    virtual void Render(const DrawList& list) = 0;
};

// Keeps the last list for tests.
class RecordingRenderer : public Renderer {
public:
    void Render(const DrawList& list) override {
        last = list;
        ++frames;
    }
    DrawList last;
    int frames = 0;
};
