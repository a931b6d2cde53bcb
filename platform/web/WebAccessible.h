#pragma once
#include <functional>
#include <string>

#include "platform/Accessible.h"
#include "platform/render/DrawList.h"

// The accessible layer as elements of the page over the canvas: buttons where their objects are
// drawn, a dialog for a popup, the meters as text, one polite live region for announcements.
namespace web {
// What the layer announces, into the page's live region now.
void SayAnnouncements(AccessibleLayer& layer);
// Once a frame: shows the layer again when it was rebuilt, says what it announced. An element
// pressed reaches `press` at once (between frames).
void ShowAccessible(AccessibleLayer& layer, const View& view, const std::function<void(const AccessibleNode&)>& press);
// The system's reduced-motion setting, as the page's media query tells it.
bool PrefersReducedMotion();
// The canvas's own label (the game's name for it).
void LabelCanvas(const std::string& label);
}  // namespace web
