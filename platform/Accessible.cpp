#include "platform/Accessible.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/Graphics.h"

namespace {
void Mix(uint64_t& h, const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
}
template <class T>
void Mix(uint64_t& h, const T& v) {
    Mix(h, &v, sizeof v);
}
void Mix(uint64_t& h, const std::string& s) {
    Mix(h, s.data(), s.size());
    Mix(h, s.size());
}

// The first shown, non-empty text in the subtree: what a button shows as its caption.
const Text* VisibleText(const SceneObject* o) {
    if (!o->shown()) return nullptr;
    if (const Text* t = o->Get<Text>(); t && !t->text().empty()) return t;
    for (auto& c : o->children())
        if (const Text* t = VisibleText(c.get())) return t;
    return nullptr;
}

const Text* TextOf(SceneObject* o, const std::string& name) {
    if (name.empty()) return nullptr;
    SceneObject* from = o->FindDeep(name);
    const Text* t = from && from->ShownInTree() ? from->Get<Text>() : nullptr;
    return t && !t->text().empty() ? t : nullptr;
}

const Button* PressButton(const SceneObject* o) {
    for (auto& c : o->components())
        if (c->enabled && c->HandlesPointer())
            if (auto* b = dynamic_cast<const Button*>(c.get())) return b;
    return nullptr;
}

// Where it is drawn, or where a press finds it when that is bigger.
CanvasRect RectOf(const SceneObject* o) {
    const Vec3 p = o->WorldPosition(), s = o->WorldScale();
    Vec2 size = o->size();
    if (const Graphic* g = o->Get<Graphic>())
        size = Vec2(std::max(size.x, g->touchSize.x), std::max(size.y, g->touchSize.y));
    return CanvasRect{p.x, p.y, size.x * s.x, size.y * s.y};
}

// The last shown dialog in draw order (parents before children, siblings in order).
void FindTop(SceneObject* o, SceneObject*& top) {
    if (!o->shown() || o->destroyRequested()) return;
    if (const auto* a = o->Get<AccessibleName>(); a && a->role == AccessibleRole::Dialog) top = o;
    for (auto& c : o->children()) FindTop(c.get(), top);
}
}  // namespace

void AccessibleLayer::Visit(SceneObject* o, bool build, uint64_t& h) {
    if (!o->shown() || o->destroyRequested()) return;
    const auto* a = o->Get<AccessibleName>();
    const Button* b = PressButton(o);
    if (b || (a && a->role != AccessibleRole::Button)) {
        if (build) {
            Add(o, a, b != nullptr);
        } else {
            Mix(h, o);
            const CanvasRect r = RectOf(o);
            Mix(h, r.cx), Mix(h, r.cy), Mix(h, r.w), Mix(h, r.h);
            if (b) Mix(h, b->pressable());
            if (a) Mix(h, a->name);
            if (const Text* t = a ? TextOf(o, a->textFrom) : nullptr) Mix(h, t->text());
            if (b)
                if (const Text* t = VisibleText(o)) Mix(h, t->text());
        }
    }
    for (auto& c : o->children()) Visit(c.get(), build, h);
}

void AccessibleLayer::Add(SceneObject* o, const AccessibleName* a, bool button) {
    if (used_ == nodes_.size()) nodes_.emplace_back();
    AccessibleNode& n = nodes_[used_++];
    n.value.clear();
    n.object = o;
    n.rect = RectOf(o);
    n.role = button ? AccessibleRole::Button : a->role;
    const Text* from = a ? TextOf(o, a->textFrom) : nullptr;
    if (button) {
        n.pressable = PressButton(o)->pressable();
        // A short name the game gives wins: the words written over a picture in another language
        // are the picture's, which English reads by that name too.
        const Text* shown = a && !a->name.empty() ? nullptr : VisibleText(o);
        n.name = shown ? shown->text() : a && !a->name.empty() ? a->name : o->name();
    } else if (n.role == AccessibleRole::Dialog) {
        n.name = from ? from->text() : a->name;
    } else {
        n.name = a->name;
        if (from) n.value = from->text();
    }
}

uint64_t AccessibleLayer::Signature(SceneObject* top, const Scene& scene) {
    uint64_t h = 1469598103934665603ull;
    Mix(h, top);
    if (top) Visit(top, false, h);
    else
        for (auto& r : scene.roots()) Visit(r.get(), false, h);
    return h;
}

void AccessibleLayer::Build(SceneObject* top, const Scene& scene) {
    // Written over, not cleared: a rebuild of as many nodes reuses their strings.
    used_ = 0;
    uint64_t unused = 0;
    if (top) Visit(top, true, unused);
    else
        for (auto& r : scene.roots()) Visit(r.get(), true, unused);
    nodes_.resize(used_);
    // Reading order: rows from the top, each from the left; one row where they overlap in
    // height. An insertion sort: a handful of nodes, moved without allocating.
    const auto before = [](const AccessibleNode& a, const AccessibleNode& b) {
        if (a.role == AccessibleRole::Dialog || b.role == AccessibleRole::Dialog)
            return a.role == AccessibleRole::Dialog && b.role != AccessibleRole::Dialog;
        const float dy = a.rect.cy - b.rect.cy;
        if (std::fabs(dy) * 2 >= std::min(a.rect.h, b.rect.h)) return dy > 0;
        return a.rect.cx < b.rect.cx;
    };
    for (size_t i = 1; i < nodes_.size(); ++i)
        for (size_t j = i; j > 0 && before(nodes_[j], nodes_[j - 1]); --j) std::swap(nodes_[j], nodes_[j - 1]);
}

bool AccessibleLayer::Update(const Scene& scene) {
    stale_ = std::min(stale_, announcements_.size());
    announcements_.erase(announcements_.begin(), announcements_.begin() + static_cast<std::ptrdiff_t>(stale_));
    stale_ = announcements_.size();
    SceneObject* top = nullptr;
    for (auto& r : scene.roots()) FindTop(r.get(), top);
    const uint64_t sig = Signature(top, scene);
    if (built_ && sig == signature_) return false;
    built_ = true;
    signature_ = sig;
    Build(top, scene);
    ++revision_;
    return true;
}
