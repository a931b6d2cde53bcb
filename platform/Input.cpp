/*
 * Queues pointer, key and back events and delivers them in order, turning pointer events into
 * component callbacks. Every hit test rebuilds the draw list first, so a handler that changes the
 * scene affects the next event in the same queue. Press stores its target in pressed_, and Release
 * compares it with what then lies under the pointer to decide on a click.
 */
#include "platform/Input.h"

namespace {
// The first object from `o` up that has a component handling presses.
SceneObject* PressTaker(SceneObject* o) {
    for (; o; o = o->parent())
        for (auto& c : o->components())
            if (c->enabled && c->HandlesPointer()) return o;
    return nullptr;
}
}  // namespace

SceneObject* PickTarget(const DrawList& list, float x, float y, SceneObject** hitOut) {
    // Walked from the back, since later targets are drawn over earlier ones.
    for (auto it = list.targets.rbegin(); it != list.targets.rend(); ++it) {
        if (!it->rect.Contains(x, y)) continue;
        if (it->clipped && !it->clip.Contains(x, y)) continue;
        if (hitOut) *hitOut = it->object;
        return PressTaker(it->object);  // null: the topmost target swallows the press
    }
    if (hitOut) *hitOut = nullptr;
    return nullptr;
}

void Input::Pointer(bool down, float x, float y) {
    Event e;
    e.kind = down ? Event::Kind::Press : Event::Kind::Release;
    e.x = x;
    e.y = y;
    queue_.push_back(std::move(e));
}

void Input::Key(const std::string& name) {
    Event e;
    e.kind = Event::Kind::Key;
    e.key = name;
    queue_.push_back(std::move(e));
}

void Input::Back() {
    Event e;
    e.kind = Event::Kind::Back;
    queue_.push_back(std::move(e));
}

void Input::Deliver(const Scene& scene) {
    // A handler that calls Deliver again returns here, so no event is delivered twice.
    if (queue_.empty() || delivering_) return;
    delivering_ = true;
    // Fixed before the loop: with two events queued and a third added by a handler, two are
    // delivered and erased, and the third stays for the next call.
    const size_t n = queue_.size();
    for (size_t i = 0; i < n; ++i) {
        Event e = std::move(queue_[i]);  // a handler's queueing may move the queue
        switch (e.kind) {
            case Event::Kind::Press: Press(scene, e.x, e.y); break;
            case Event::Kind::Release: Release(scene, e.x, e.y); break;
            case Event::Kind::Key:
                if (onKey) onKey(e.key);
                break;
            case Event::Kind::Back:
                if (onBack) onBack();
                break;
        }
    }
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(n));
    delivering_ = false;
}

const DrawList& Input::Targets(const Scene& scene) {
    BuildDrawList(scene, list_);
    return list_;
}

SceneObject* Input::TargetAt(const Scene& scene, float x, float y, SceneObject** hit) {
    return PickTarget(Targets(scene), x, y, hit);
}

SceneObject* Input::Topmost(const Scene& scene, const std::function<bool(const SceneObject&)>& wanted) {
    const DrawList& list = Targets(scene);
    // Unlike PickTarget, goes on to lower targets when one has no taker or an unwanted one.
    for (auto it = list.targets.rbegin(); it != list.targets.rend(); ++it)
        if (SceneObject* o = PressTaker(it->object); o && wanted(*o)) return o;
    return nullptr;
}

SceneObject* Input::Topmost(const Scene& scene, const std::string& name) {
    return Topmost(scene, [&name](const SceneObject& o) { return o.name() == name; });
}

void Input::Press(const Scene& scene, float x, float y) {
    SceneObject* target = TargetAt(scene, x, y);
    // A press on nothing clears it too, so the release that follows does nothing.
    pressed_ = target;
    if (target)
        for (auto& c : target->components())
            if (c->enabled) c->OnPress();
}

void Input::Release(const Scene& scene, float x, float y) {
    // Found before the handlers run, so what OnRelease changes in the scene cannot alter whether
    // this counts as a click.
    SceneObject* target = TargetAt(scene, x, y);
    SceneObject* pressed = pressed_.get();
    pressed_ = nullptr;
    if (!pressed) return;
    // Handlers may destroy the object, so this is checked before each OnClick; the index and the
    // size read anew allow for components added meanwhile.
    Ref<SceneObject> alive(pressed);
    for (auto& c : pressed->components())
        if (c->enabled) c->OnRelease();
    if (alive && target == pressed)
        for (size_t i = 0; alive && i < pressed->components().size(); ++i) pressed->components()[i]->OnClick();
}
