/*
 * Flattens the scene tree into draw commands and hit targets. Walk combines an object's position,
 * scale and alpha with its parent's, and Emit appends the object's own commands before walking its
 * children, so children come later in the list. A mask brackets its children's commands with a
 * clip push and pop, and each hit target records the clip in force. The list holds raw pointers
 * into the scene, so it must not be used after those objects are gone.
 */
#include "platform/render/DrawList.h"

#include <algorithm>
#include <cmath>

// Rectangles are a centre and a size. Widths of 10 centred at 0 and 8 span -5 to 5 and 3 to 13,
// giving centre 4 and width 2. Without overlap the size becomes 0, not negative.
CanvasRect CanvasRect::Intersect(const CanvasRect& o) const {
    float l = std::max(cx - w * 0.5f, o.cx - o.w * 0.5f);
    float r = std::min(cx + w * 0.5f, o.cx + o.w * 0.5f);
    float b = std::max(cy - h * 0.5f, o.cy - o.h * 0.5f);
    float t = std::min(cy + h * 0.5f, o.cy + o.h * 0.5f);
    if (r < l) r = l;
    if (t < b) t = b;
    return {(l + r) * 0.5f, (b + t) * 0.5f, r - l, t - b};
}

namespace {
// `clip` counts only while `clipped` is true.
struct Walker {
    DrawList& out;
    CanvasRect clip{};
    bool clipped = false;

    void Emit(SceneObject& o, Vec3 pos, Vec3 scale, float alpha) {
        CanvasRect rect{pos.x, pos.y, o.size().x * scale.x, o.size().y * scale.y};
        // A negative scale mirrors the picture: the rectangle's size stays positive, and the sign
        // travels in cmd.scale.
        if (rect.w < 0) {
            rect.w = -rect.w;
        }
        if (rect.h < 0) {
            rect.h = -rect.h;
        }
        Mask* mask = nullptr;
        const Outline* outline = nullptr;
        Graphic* graphic = nullptr;
        const Button* button = nullptr;
        for (auto& c : o.components()) {
            // The first enabled component of each kind wins.
            if (!c->enabled) continue;
            Component* p = c.get();
            if (!graphic) graphic = dynamic_cast<Graphic*>(p);
            if (!mask) mask = dynamic_cast<Mask*>(p);
            if (!outline) outline = dynamic_cast<const Outline*>(p);
            if (!button) button = dynamic_cast<const Button*>(p);
        }
        // A mask that hides its own picture still clips its children and can still be hit.
        bool drawGraphic = graphic && (!mask || mask->drawsOwnPicture);
        if (graphic) {
            Color col = graphic->color();
            col.a *= alpha;
            if (button && button->face == graphic) col = col * button->Tint();
            // An invisible picture keeps its place with its outline, all of alpha 0.
            const bool seen = col.a > 0;
            if (!seen) col.a = 0;
            if (auto* img = dynamic_cast<Image*>(graphic)) {
                const Sprite* sp = img->sprite().get();
                if (button && button->face == graphic) sp = button->ShownSprite(sp);
                DrawCmd cmd;
                cmd.rect = rect;
                cmd.scale = {scale.x, scale.y};
                cmd.color = col;
                cmd.sprite = sp;
                cmd.source = &o;
                // A sliced image whose sprite has no border is drawn as a simple one.
                if (!sp) cmd.kind = DrawCmd::Kind::Rect;
                else if (img->type() == Image::Type::Sliced && sp->border.Any()) cmd.kind = DrawCmd::Kind::Sliced;
                else if (img->type() == Image::Type::Tiled) cmd.kind = DrawCmd::Kind::Tiled;
                else cmd.kind = DrawCmd::Kind::Simple;
                if (drawGraphic) {
                    if (outline) {
                        // Images take the outline as four tinted copies below the picture.
                        for (int i = 0; i < 4; ++i) {
                            // The two bits of i choose the signs: an offset of (2, 3) gives (2,
                            // 3), (-2, 3), (2, -3) and (-2, -3).
                            DrawCmd o2 = cmd;
                            o2.rect.cx += (i & 1 ? -1 : 1) * outline->offset.x;
                            o2.rect.cy += (i & 2 ? -1 : 1) * outline->offset.y;
                            o2.color = outline->color;
                            o2.color.a = seen ? o2.color.a * alpha : 0;
                            out.cmds.push_back(o2);
                        }
                    }
                    out.cmds.push_back(cmd);
                }
            } else if (auto* txt = dynamic_cast<Text*>(graphic)) {
                // Drawn without a font or words as nothing at all.
                if (drawGraphic) {
                    DrawCmd cmd;
                    cmd.kind = DrawCmd::Kind::Text;
                    cmd.rect = rect;
                    cmd.scale = {scale.x, scale.y};
                    cmd.color = col;
                    cmd.text = txt;
                    cmd.source = &o;
                    if (outline) {
                        cmd.outline = true;
                        cmd.outlineColor = outline->color;
                        cmd.outlineColor.a *= alpha;
                        cmd.outlineDistance = outline->offset;
                    }
                    out.cmds.push_back(cmd);
                }
            }
            // Tests the object's alpha, not the colour's, so a fully transparent picture can still
            // be hit.
            if (graphic->hitTarget && alpha > 0) {
                CanvasRect hit = rect;
                // touchSize only enlarges: at scale 0.5, a picture 10 wide on the canvas with
                // touchSize 44 is hit over 22.
                hit.w = std::max(hit.w, graphic->touchSize.x * std::fabs(scale.x));
                hit.h = std::max(hit.h, graphic->touchSize.y * std::fabs(scale.y));
                out.targets.push_back({&o, hit, clip, clipped});
            }
        }
        if (o.childCount() == 0) return;
        CanvasRect savedClip = clip;
        bool savedClipped = clipped;
        if (mask && graphic) {
            // Nested masks can only narrow the area.
            CanvasRect c = clipped ? clip.Intersect(rect) : rect;
            DrawCmd push;
            push.kind = DrawCmd::Kind::ClipPush;
            push.rect = c;
            out.cmds.push_back(push);
            clip = c;
            clipped = true;
        }
        for (auto& ch : o.children()) Walk(*ch, pos, scale, alpha);
        if (mask && graphic) {
            DrawCmd pop;
            pop.kind = DrawCmd::Kind::ClipPop;
            // The pop carries the clip saved before the push.
            pop.rect = savedClip;
            out.cmds.push_back(pop);
        }
        // Restored so that this object's siblings are not clipped by its mask.
        clip = savedClip;
        clipped = savedClipped;
    }

    // A hidden object, or one due to be destroyed, leaves out its whole subtree. Offsets take the
    // parent's scale: a parent at 100 with scale 2 puts a child at local 10 on 120. Alphas
    // multiply, so 0.5 under 0.5 gives 0.25.
    void Walk(SceneObject& o, Vec3 ppos, Vec3 pscale, float palpha) {
        if (!o.shown() || o.destroyRequested()) return;
        Vec3 lp = o.localPosition();
        Vec3 ls = o.localScale();
        Vec3 pos{ppos.x + pscale.x * lp.x, ppos.y + pscale.y * lp.y, 0};
        Vec3 scale{pscale.x * ls.x, pscale.y * ls.y, pscale.z * ls.z};
        Emit(o, pos, scale, palpha * o.alpha());
    }
};
}  // namespace

// Replaces what `out` held. Roots start from the origin at scale 1 and full alpha, in the scene's
// order.
void BuildDrawList(const Scene& scene, DrawList& out) {
    out.Clear();
    Walker w{out};
    for (auto& r : scene.roots()) w.Walk(*r, {0, 0, 0}, {1, 1, 1}, 1);
}
