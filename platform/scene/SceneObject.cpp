/*
 * Owns the tree of scene objects and runs its components. Parents own children through unique_ptr,
 * the scene owns the roots, and world placement is worked out on demand by walking up the parents.
 * UpdateAll works from a snapshot of raw component pointers, which DestroyNow blanks before it
 * frees anything. Destroy only queues an object; FlushDestroyed frees the queue. Changes to
 * placement, visibility or structure bump the scene's version.
 */
#include "platform/scene/SceneObject.h"

#include <algorithm>

SceneObject::SceneObject(Scene* scene, std::string name) : scene_(scene), name_(std::move(name)) {}

SceneObject::~SceneObject() {
    // Children first, so their components can still see this object while they go.
    children_.clear();
    // Cleared here rather than left to member destruction, so the name, parent and life token
    // still exist while components go, and a Ref to this object still resolves.
    components_.clear();
}

// The owner is set and the component is in the list before OnAdded runs, so OnAdded can use
// object() and find its siblings.
void SceneObject::Attach(std::unique_ptr<Component> c) {
    c->owner_ = this;
    Component* raw = c.get();
    components_.push_back(std::move(c));
    raw->OnAdded();
    scene_->Touch();
}

// Hands ownership to the caller, so dropping the result destroys the object. parent_ keeps its old
// value and the caller must set it.
std::unique_ptr<SceneObject> SceneObject::Release() {
    auto& list = parent_ ? parent_->children_ : scene_->roots_;
    auto it = std::find_if(list.begin(), list.end(), [this](auto& p) { return p.get() == this; });
    if (it == list.end()) return nullptr;
    auto self = std::move(*it);
    list.erase(it);
    return self;
}

void SceneObject::AttachTo(SceneObject* parent, Keep keep) {
    if (parent == parent_) return;
    for (SceneObject* p = parent; p; p = p->parent_)
        if (p == this) return;  // never under our own subtree
    // Read before the move, since both walk up through parent_.
    Vec3 wp = WorldPosition();
    Vec3 ws = WorldScale();
    auto self = Release();
    if (!self) return;
    // The object joins the end of its new siblings, so it is drawn above them.
    parent_ = parent;
    (parent ? parent->children_ : scene_->roots_).push_back(std::move(self));
    if (keep == Keep::World) {
        Vec3 ps = parent ? parent->WorldScale() : Vec3(1, 1, 1);
        Vec3 pp = parent ? parent->WorldPosition() : Vec3();
        // A parent scaled to 0 on an axis has no inverse there, so the local value becomes 0.
        // Otherwise, a world x of 30 under a parent at 10 with scale 2 gives (30 - 10) / 2 = 10.
        auto div = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
        localPosition_ = {div(wp.x - pp.x, ps.x), div(wp.y - pp.y, ps.y), div(wp.z - pp.z, ps.z)};
        localScale_ = {div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z)};
    }
    scene_->Touch();
}

void SceneObject::SendToBack() {
    auto& list = parent_ ? parent_->children_ : scene_->roots_;
    auto it = std::find_if(list.begin(), list.end(), [this](auto& p) { return p.get() == this; });
    // Moves only this object and keeps the order of the rest: C in A, B, C gives C, A, B.
    if (it != list.end()) std::rotate(list.begin(), it, it + 1);
    scene_->Touch();
}

void SceneObject::BringToFront() {
    auto& list = parent_ ? parent_->children_ : scene_->roots_;
    auto it = std::find_if(list.begin(), list.end(), [this](auto& p) { return p.get() == this; });
    // The mirror case: A in A, B, C gives B, C, A.
    if (it != list.end()) std::rotate(it, it + 1, list.end());
    scene_->Touch();
}

// Takes the first live child that matches at each level and never backs up: if the first "a" has
// no "b", "a/b" is null even when a second "a" has one.
SceneObject* SceneObject::Find(const std::string& path) const {
    const SceneObject* cur = this;
    size_t start = 0;
    while (cur && start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        const SceneObject* next = nullptr;
        for (auto& c : cur->children_)
            if (c->name_ == part && !c->destroyRequested_) {
                next = c.get();
                break;
            }
        cur = next;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return const_cast<SceneObject*>(cur);
}

SceneObject* SceneObject::FindDeep(const std::string& name) {
    if (name_ == name && !destroyRequested_) return this;
    for (auto& c : children_)
        if (auto* f = c->FindDeep(name)) return f;
    return nullptr;
}

// Begins with the root's name, unlike the path Find takes, which begins below this object.
std::string SceneObject::Path() const { return parent_ ? parent_->Path() + "/" + name_ : name_; }

void SceneObject::SetLocalPosition(Vec3 p) {
    if (p == localPosition_) return;
    localPosition_ = p;
    scene_->Touch();
}
void SceneObject::SetLocalScale(Vec3 s) {
    if (s == localScale_) return;
    localScale_ = s;
    scene_->Touch();
}
void SceneObject::SetSize(Vec2 s) {
    if (s == size_) return;
    size_ = s;
    scene_->Touch();
}
void SceneObject::SetAlpha(float a) {
    if (a == alpha_) return;
    alpha_ = a;
    scene_->Touch();
}
void SceneObject::SetShown(bool s) {
    if (s == shown_) return;
    shown_ = s;
    scene_->Touch();
}
bool SceneObject::ShownInTree() const {
    for (const SceneObject* p = this; p; p = p->parent_)
        if (!p->shown_) return false;
    return true;
}

// A parent at x 10 with scale 2 puts a child at local x 5 at 10 + 2 * 5 = 20. Nothing is cached,
// so each call walks to the root again.
Vec3 SceneObject::WorldPosition() const {
    if (!parent_) return localPosition_;
    Vec3 pp = parent_->WorldPosition();
    Vec3 ps = parent_->WorldScale();
    return {pp.x + ps.x * localPosition_.x, pp.y + ps.y * localPosition_.y, pp.z + ps.z * localPosition_.z};
}

Vec3 SceneObject::WorldScale() const {
    if (!parent_) return localScale_;
    Vec3 ps = parent_->WorldScale();
    return {ps.x * localScale_.x, ps.y * localScale_.y, ps.z * localScale_.z};
}

// The flag keeps an object from being queued twice. Until it is freed, lookups by name pass over
// it and its components get no Update.
void SceneObject::Destroy() {
    if (destroyRequested_) return;
    destroyRequested_ = true;
    scene_->pendingDestroy_.push_back(this);
}

// ---------------------------------------------------------------------------------------------

Scene::Scene() {
    updateList_.reserve(1024);
    pendingDestroy_.reserve(64);
}
Scene::~Scene() { Clear(); }

void Scene::Clear() {
    // Objects may touch the scene while going away; empty the list step by step.
    while (!roots_.empty()) roots_.pop_back();
    // The queued objects are gone by now, so their pointers must not reach FlushDestroyed.
    pendingDestroy_.clear();
}

SceneObject* Scene::Create(const std::string& name) {
    roots_.push_back(std::make_unique<SceneObject>(this, name));
    Touch();
    return roots_.back().get();
}

namespace {
// Copies placement and the objects below, but no components. Children are appended in order, so
// child i of the copy matches child i of the original, which CopyComponents relies on.
void CopyInto(const SceneObject& from, SceneObject& to) {
    to.SetLocalPosition(from.localPosition());
    to.SetLocalScale(from.localScale());
    to.SetSize(from.size());
    to.SetAlpha(from.alpha());
    to.SetShown(from.shown());
    for (auto& c : from.children()) {
        SceneObject* kid = to.scene().Create(c->name());
        kid->AttachTo(&to, Keep::Local);
        CopyInto(*c, *kid);
    }
}

// Children's components first, as the template's own were added after its children's.
void CopyComponents(const SceneObject& from, SceneObject& to, CopyMap& copies) {
    for (size_t i = 0; i < from.childCount(); ++i) CopyComponents(*from.child(i), *to.child(i), copies);
    // Every clone is made before the first is added, so nothing an OnAdded does can disturb the
    // walk over the original's components.
    std::vector<std::pair<const Component*, std::unique_ptr<Component>>> clones;
    clones.reserve(from.components().size());
    for (auto& c : from.components()) clones.emplace_back(c.get(), c->Clone());
    for (auto& [original, copy] : clones) copies[original] = to.Add(std::move(copy));
}
}  // namespace

SceneObject* Scene::CopyOf(const SceneObject& original) {
    SceneObject* copy = Create(original.name());
    CopyInto(original, *copy);
    CopyMap copies;
    CopyComponents(original, *copy, copies);
    // Runs once the map is complete, because a component may refer to any other in the template.
    // The map is unordered, so AfterCopy must not depend on which copy comes first.
    for (auto& [from, to] : copies) to->AfterCopy(copies);
    return copy;
}

SceneObject* Scene::FindRoot(const std::string& name) const {
    for (auto& r : roots_)
        if (r->name() == name && !r->destroyRequested()) return r.get();
    return nullptr;
}

// With a slash, the first name must be a root; without one, each root's subtree is searched in
// turn.
SceneObject* Scene::Find(const std::string& nameOrPath) const {
    size_t slash = nameOrPath.find('/');
    if (slash != std::string::npos) {
        SceneObject* root = FindRoot(nameOrPath.substr(0, slash));
        return root ? root->Find(nameOrPath.substr(slash + 1)) : nullptr;
    }
    for (auto& r : roots_)
        if (auto* f = r->FindDeep(nameOrPath)) return f;
    return nullptr;
}

// A hidden or dying object leaves out its whole subtree; parents come before their children.
void Scene::CollectUpdates(SceneObject* obj) {
    if (!obj->shown_ || obj->destroyRequested_) return;
    for (auto& c : obj->components_)
        if (c->enabled) updateList_.push_back(c.get());
    for (auto& ch : obj->children_) CollectUpdates(ch.get());
}

void Scene::UpdateAll() {
    // Snapshot first: components added during this frame start on the next one.
    updateList_.clear();
    for (auto& r : roots_) CollectUpdates(r.get());
    // All first frames finish before any Update. A slot can turn null midway, when a component
    // calls DestroyNow.
    for (size_t i = 0; i < updateList_.size(); ++i) {
        Component* c = updateList_[i];
        if (!c) continue;
        if (!c->started_) {
            c->started_ = true;
            c->FirstFrame();
        }
    }
    for (size_t i = 0; i < updateList_.size(); ++i) {
        Component* c = updateList_[i];
        if (c && c->owner_ && !c->owner_->destroyRequested_ && c->WantsUpdate()) c->Update();
    }
}

void Scene::DestroyNow(SceneObject* obj) {
    if (!obj) return;
    // Drop it from this frame's update snapshot, and from the pending list.
    auto inside = [obj](const SceneObject* o) {
        for (; o; o = o->parent())
            if (o == obj) return true;
        return false;
    };
    // Slots are blanked, not erased, so the indices of an UpdateAll in progress stay valid.
    for (auto& c : updateList_)
        if (c && inside(c->object())) c = nullptr;
    // Queued objects below this one are freed with it, so their entries must go too.
    pendingDestroy_.erase(std::remove_if(pendingDestroy_.begin(), pendingDestroy_.end(), inside),
                          pendingDestroy_.end());
    // Out of its list before its destructor runs, so code called on the way no longer finds it in
    // the tree.
    auto self = obj->Release();
    self.reset();
    Touch();
}

void Scene::FlushDestroyed() {
    // Popped before it is freed, and looped until empty, so objects queued by a destructor go in
    // the same call. With a child and then its parent queued, the parent goes first and DestroyNow
    // drops the child's entry.
    while (!pendingDestroy_.empty()) {
        SceneObject* o = pendingDestroy_.back();
        pendingDestroy_.pop_back();
        DestroyNow(o);
    }
}
