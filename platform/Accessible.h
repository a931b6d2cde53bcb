#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/render/DrawList.h"
#include "platform/scene/SceneObject.h"

enum class AccessibleRole : uint8_t { Button, Meter, Dialog };

// What an object is to a screen reader or the keyboard, where the scene alone does not say it: a
// short name for a button whose words are its picture's (in English drawn in the art, in another
// language written over it), a meter's caption, a popup's role. A button with a text of its own
// is named by that text and needs none of this.
class AccessibleName : public Component {
public:
    AccessibleName() = default;
    AccessibleName(AccessibleRole r, std::string n, std::string from = {})
        : role(r), name(std::move(n)), textFrom(std::move(from)) {}
    AccessibleRole role = AccessibleRole::Button;
    std::string name;
    // The object below whose text is a meter's value, or a dialog's name (its title).
    std::string textFrom;
    std::unique_ptr<Component> Clone() const override { return CopyMembers(*this); }
    bool WantsUpdate() const override { return false; }
};

struct AccessibleNode {
    AccessibleRole role = AccessibleRole::Button;
    std::string name;
    std::string value;  // a meter's reading
    bool pressable = true;
    CanvasRect rect;  // where it is drawn, canvas units
    SceneObject* object = nullptr;
    // "Credits 1,234": the name and the reading, as one label.
    std::string Label() const { return value.empty() ? name : name + " " + value; }
};

// The scene as a screen reader sees it: the topmost layer (the last shown dialog drawn, else the
// whole scene) and in it, in reading order, the dialog, its shown buttons and meters. Looked at
// every frame without allocating; built again only when what it shows changed.
class AccessibleLayer {
public:
    // True when the nodes were built again.
    bool Update(const Scene& scene);
    const std::vector<AccessibleNode>& nodes() const { return nodes_; }
    // Moves on every rebuild.
    uint64_t revision() const { return revision_; }
    // What the game tells the player besides what is shown (a spin's result), said politely in
    // turn by whatever reads the layer out; the reader takes them before the next frame ends
    // (what nobody took by then is dropped).
    void Announce(const std::string& text) { announcements_.push_back(text); }
    std::vector<std::string>& announcements() { return announcements_; }
    // The dialog the layer is, null for the main view.
    const AccessibleNode* dialog() const {
        return !nodes_.empty() && nodes_[0].role == AccessibleRole::Dialog ? &nodes_[0] : nullptr;
    }

private:
    uint64_t Signature(SceneObject* top, const Scene& scene);
    void Build(SceneObject* top, const Scene& scene);
    void Visit(SceneObject* o, bool build, uint64_t& h);
    void Add(SceneObject* o, const AccessibleName* a, bool button);
    std::vector<AccessibleNode> nodes_;
    std::vector<std::string> announcements_;
    size_t stale_ = 0;  // announcements already there at the last update
    size_t used_ = 0;
    uint64_t signature_ = 0;
    uint64_t revision_ = 0;
    bool built_ = false;
};
