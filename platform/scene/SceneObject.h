#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/Math.h"

class Scene;
class SceneObject;
class Component;

// The template's components and their copies, while a template is copied.
using CopyMap = std::unordered_map<const Component*, Component*>;

// Which placement survives a move to another parent.
enum class Keep { Local, World };

// Behaviour attached to a scene object. OnAdded runs when it is added, FirstFrame before its first
// Update, Update once a frame.
class Component {
public:
    Component() = default;
    virtual ~Component() = default;
    SceneObject* object() const { return owner_; }
    virtual void OnAdded() {}
    virtual void FirstFrame() {}
    virtual void Update() {}
    // Pointer events reach the components of the nearest object, from the hit upward, that has
    // a component answering true here.
    virtual bool HandlesPointer() const { return false; }
    virtual void OnPress() {}
    virtual void OnRelease() {}
    virtual void OnClick() {}
    // The copy a copy of a template carries; every component says how it is copied.
    virtual std::unique_ptr<Component> Clone() const = 0;
    // After a whole template is copied, so that references inside the template point into the copy.
    virtual void AfterCopy(const CopyMap& copies) { (void)copies; }
    virtual bool WantsUpdate() const { return true; }

    bool enabled = true;

protected:
    // A copy belongs to no object until it is added to one, and has not run its first frame.
    Component(const Component& other) : enabled(other.enabled) {}
    Component& operator=(const Component&) = delete;
    // Clone for a component whose members copy as they are.
    template <class T>
    static std::unique_ptr<Component> CopyMembers(const T& self) {
        return std::make_unique<T>(self);
    }

private:
    friend class SceneObject;
    friend class Scene;
    SceneObject* owner_ = nullptr;
    bool started_ = false;
};

// Weak reference to a scene object or component: knows when the object is gone.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(T* p);  // NOLINT(google-explicit-constructor)
    T* get() const { return life_.expired() ? nullptr : ptr_; }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    T* ptr_ = nullptr;
    std::weak_ptr<int> life_;
};

class SceneObject {
public:
    explicit SceneObject(Scene* scene, std::string name);
    ~SceneObject();
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    const std::string& name() const { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }
    Scene& scene() const { return *scene_; }

    SceneObject* parent() const { return parent_; }
    // Moves this object under `parent` (nullptr: the scene's root). Keep::World recomputes the
    // local placement so that the world placement does not change.
    void AttachTo(SceneObject* parent, Keep keep);
    const std::vector<std::unique_ptr<SceneObject>>& children() const { return children_; }
    size_t childCount() const { return children_.size(); }
    SceneObject* child(size_t i) const { return children_[i].get(); }
    // Sibling order: drawn below or above every sibling.
    void SendToBack();
    void BringToFront();
    // Path of names below this object, "a/b/c".
    SceneObject* Find(const std::string& path) const;
    // First object of this name in the subtree (depth first, this object included).
    SceneObject* FindDeep(const std::string& name);
    std::string Path() const;

    Vec3 localPosition() const { return localPosition_; }
    void SetLocalPosition(Vec3 p);
    Vec3 localScale() const { return localScale_; }
    void SetLocalScale(Vec3 s);
    // Rectangle size in canvas units, centred on the position.
    Vec2 size() const { return size_; }
    void SetSize(Vec2 s);
    // Opacity applied to this object and its subtree (animations drive it).
    float alpha() const { return alpha_; }
    void SetAlpha(float a);
    // Hidden objects are neither drawn, updated nor hit, nor anything below them.
    bool shown() const { return shown_; }
    void SetShown(bool s);
    bool ShownInTree() const;

    Vec3 WorldPosition() const;
    Vec3 WorldScale() const;

    template <class T, class... Args>
    T* Add(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }
    template <class T>
    T* Get() const {
        for (auto& c : components_)
            if (auto* p = dynamic_cast<T*>(c.get())) return p;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    Component* Add(std::unique_ptr<Component> c) {
        Component* raw = c.get();
        Attach(std::move(c));
        return raw;
    }

    // Removed at the end of the frame with everything below it.
    void Destroy();
    bool destroyRequested() const { return destroyRequested_; }
    const std::shared_ptr<int>& life() const { return life_; }

private:
    friend class Scene;
    void Attach(std::unique_ptr<Component> c);
    std::unique_ptr<SceneObject> Release();  // takes this object out of its parent or the root list

    Scene* scene_;
    std::string name_;
    SceneObject* parent_ = nullptr;
    std::vector<std::unique_ptr<SceneObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    Vec3 localPosition_{};
    Vec3 localScale_{1, 1, 1};
    Vec2 size_{100, 100};
    float alpha_ = 1;
    bool shown_ = true;
    bool destroyRequested_ = false;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

// The one scene: root objects, per-frame updates and deferred destroys.
class Scene {
public:
    Scene();
    ~Scene();
    SceneObject* Create(const std::string& name = "object");
    // A copy of a template, as a new root object of the same name: every object below it and
    // every component.
    SceneObject* CopyOf(const SceneObject& original);
    const std::vector<std::unique_ptr<SceneObject>>& roots() const { return roots_; }
    SceneObject* FindRoot(const std::string& name) const;
    // "A/B/C" from the roots, or the first object of that name anywhere.
    SceneObject* Find(const std::string& nameOrPath) const;

    // Runs FirstFrame for new components, then Update for every enabled component, in tree order.
    void UpdateAll();
    void FlushDestroyed();
    void DestroyNow(SceneObject* obj);
    void Clear();

    // Bumped by every visible change; the renderer redraws only when it moved.
    uint64_t version() const { return version_; }
    void Touch() { ++version_; }

private:
    friend class SceneObject;
    void CollectUpdates(SceneObject* obj);
    std::vector<std::unique_ptr<SceneObject>> roots_;
    std::vector<SceneObject*> pendingDestroy_;
    std::vector<Component*> updateList_;
    uint64_t version_ = 1;
};

template <class T>
Ref<T>::Ref(T* p) : ptr_(p) {
    if (!p) return;
    if constexpr (std::is_base_of_v<SceneObject, T>) life_ = p->life();
    else life_ = p->object()->life();
}
