// This file holds JavaScript inside EM_JS/EM_ASM, which the formatter would break.
// clang-format off
#include "platform/web/WebAccessible.h"

#include <emscripten.h>

#include <cstdio>
#include <vector>

// The page's side: one container after the canvas holding the elements and the live region. An
// element stands where its object is drawn (CSS pixels from the canvas's corner), so that touch
// exploration finds it there; pressing it goes back to the game, which presses the object
// through the hit test as a finger would.
EM_JS(void, velmora_a11y_show, (const char* json), {
    Module.velmoraA11yNodes = JSON.parse(UTF8ToString(json));
    if (!Module.velmoraA11yShow) {
        // Placed again when the window changes size: the canvas moves under them.
        window.addEventListener("resize", function () { Module.velmoraA11yShow(Module.velmoraA11yNodes); });
        // The wrapper is made once and reads its nodes from the argument, while each call replaces
        // Module.velmoraA11yNodes first. A resize therefore places the latest list again, not the
        // one from the first call.
        Module.velmoraA11yShow = function (nodes) { velmoraA11yShowNodes(nodes); };
    }
    Module.velmoraA11yShow(Module.velmoraA11yNodes);
    function velmoraA11yShowNodes(nodes) {
    let root = document.getElementById("velmora-a11y");
    if (!root) {
        const style = document.createElement("style");
        style.textContent =
            "#velmora-a11y{position:absolute;left:0;top:0;width:0;height:0;z-index:5}" +
            "#velmora-a11y button{position:absolute;background:transparent;border:0;padding:0;margin:0;" +
            "cursor:pointer;pointer-events:auto;-webkit-tap-highlight-color:transparent}" +
            "#velmora-a11y button:focus{outline:none}" +
            "#velmora-a11y button:focus-visible{outline:3px solid #fff;box-shadow:0 0 0 6px #1a3cff;border-radius:8px}" +
            "#velmora-a11y .meter{position:absolute;opacity:0;overflow:hidden;pointer-events:none}" +
            "#velmora-a11y .live{position:absolute;width:1px;height:1px;overflow:hidden;clip:rect(0 0 0 0)}";
        document.head.appendChild(style);
        root = document.createElement("div");
        root.id = "velmora-a11y";
        const live = document.createElement("div");
        live.className = "live";
        live.setAttribute("aria-live", "polite");
        live.id = "velmora-live";
        root.appendChild(live);
        document.body.appendChild(root);
        // This object outlives each rebuild: the current layer, the label to return to when a
        // popup closes, and later the open dialog's label.
        Module.velmoraA11y = { layer: null, back: null };
        // Tab, and Enter or Space on one of the elements, are the page's: the game's own keys
        // (Space spins) must not take them too.
        window.addEventListener("keydown", function (e) {
            const inside = root.contains(document.activeElement);
            // Propagation stops in the capture phase but the default action is kept, so Tab still
            // moves the focus and Enter still clicks the button.
            if (e.key === "Tab" || (inside && (e.key === "Enter" || e.key === " "))) e.stopImmediatePropagation();
        }, true);
        window.addEventListener("keyup", function (e) {
            const inside = root.contains(document.activeElement);
            if (e.key === "Tab" || (inside && (e.key === "Enter" || e.key === " "))) e.stopImmediatePropagation();
        }, true);
    }
    const canvas = Module.canvas;
    const box = canvas.getBoundingClientRect();
    // Node places come in canvas pixels and are scaled to CSS pixels. A canvas 1200 wide shown 400
    // wide gives sx = 1/3, so x = 300 lands 100 px from the canvas's left edge. A zero-sized
    // canvas divides by 1 instead.
    const sx = box.width / (canvas.width || 1), sy = box.height / (canvas.height || 1);
    const state = Module.velmoraA11y;
    // The elements are made anew on each call, so focus is carried over by label. It must be read
    // before the old layer is removed.
    const focused = document.activeElement && root.contains(document.activeElement) ?
        document.activeElement.getAttribute("aria-label") : null;
    const old = state.layer;
    const layer = document.createElement("div");
    let dialog = null;
    let first = null, refocus = null;
    let ox = 0, oy = 0;  // inside a dialog, places are the dialog's
    nodes.forEach(function (n, i) {
        const left = box.left + window.scrollX + n.x * sx, top = box.top + window.scrollY + n.y * sy;
        const place = function (el) {
            el.style.left = (left - ox) + "px";
            el.style.top = (top - oy) + "px";
            el.style.width = (n.w * sx) + "px";
            el.style.height = (n.h * sy) + "px";
        };
        if (n.role === "dialog") {
            dialog = document.createElement("div");
            dialog.setAttribute("role", "dialog");
            dialog.setAttribute("aria-modal", "true");
            dialog.setAttribute("aria-label", n.label);
            dialog.style.position = "absolute";
            dialog.style.pointerEvents = "none";
            place(dialog);
            // Set after the dialog itself is placed, since the dialog is measured from the root
            // and its children from the dialog. With the dialog at 200 and a button at 230, the
            // button gets left = 30px. Nodes listed before the dialog stay outside it, those after
            // it go in.
            ox = left;
            oy = top;
            layer.appendChild(dialog);
            return;
        }
        let el;
        if (n.role === "button") {
            el = document.createElement("button");
            el.type = "button";
            el.setAttribute("aria-label", n.label);
            // Unlike the disabled attribute, this leaves the button focusable and its click still
            // reaches velmora_a11y_press.
            if (!n.pressable) el.setAttribute("aria-disabled", "true");
            // Pressed at once, between frames, as the page's other hooks press.
            el.addEventListener("click", function () { _velmora_a11y_press(i); });
            if (!first) first = el;
            if (n.label === focused) refocus = el;
        } else {
            el = document.createElement("div");
            el.className = "meter";
            el.textContent = n.label;
        }
        place(el);
        (dialog || layer).appendChild(el);
    });
    // Removing the old layer drops the focus it held, so the focus is set again below, once the
    // new layer is in the document.
    if (old) old.remove();
    root.appendChild(layer);
    state.layer = layer;
    // Into a popup when it opens, back to what opened it when it closes.
    const wasDialog = state.dialog || null;
    const isDialog = dialog ? dialog.getAttribute("aria-label") : null;
    if (isDialog && isDialog !== wasDialog) {
        // Kept only when no dialog was open before: a popup that follows another still returns to
        // the button that opened the first.
        if (!wasDialog) state.back = focused;
        if (first) first.focus();
    } else if (!isDialog && wasDialog) {
        const back = Array.from(layer.querySelectorAll("button")).find(function (b) {
            return b.getAttribute("aria-label") === state.back;
        });
        if (back) back.focus();
    } else if (refocus) {
        refocus.focus();
    }
    state.dialog = isDialog;
    }
});

// The text is copied out before the timer starts, because the caller's string may be gone 50 ms
// later.
EM_JS(void, velmora_a11y_say, (const char* text), {
    const live = document.getElementById("velmora-live");
    if (!live) return;
    // Emptied first: the same words twice in a row are said twice.
    const said = UTF8ToString(text);
    live.textContent = "";
    setTimeout(function () { live.textContent = said; }, 50);
});


EM_JS(void, velmora_a11y_label_canvas, (const char* label), {
    const canvas = Module.canvas;
    if (!canvas) return;
    canvas.setAttribute("role", "img");
    canvas.setAttribute("aria-label", UTF8ToString(label));
});

EM_JS(int, velmora_a11y_reduced_motion, (), {
    return window.matchMedia && window.matchMedia("(prefers-reduced-motion: reduce)").matches ? 1 : 0;
});

namespace {
// Revision last sent to the page. It starts at 0, so a layer still at revision 0 is not sent.
uint64_t g_shown = 0;
std::function<void(const AccessibleNode&)> g_press;
// Kept between frames because clicks arrive then: the layer has to outlive the elements shown for
// it.
AccessibleLayer* g_layer = nullptr;
}  // namespace

// The index is the node's place in the list as it was sent. The range check covers a click that
// comes after the list has become shorter.
extern "C" EMSCRIPTEN_KEEPALIVE void velmora_a11y_press(int index) {
    if (g_layer && g_press && index >= 0 && static_cast<size_t>(index) < g_layer->nodes().size())
        g_press(g_layer->nodes()[static_cast<size_t>(index)]);
}

namespace {

// Appends s as a JSON string: a"b goes out as "a\"b".
void Quote(std::string& out, const std::string& s) {
    out += '"';
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        // Control characters are dropped, as JSON forbids them raw. Without the cast, UTF-8 bytes
        // from 0x80 up would be negative where char is signed, and accented letters would vanish.
        if (static_cast<unsigned char>(c) < 0x20) continue;
        out += c;
    }
    out += '"';
}
}  // namespace

void web::SayAnnouncements(AccessibleLayer& layer) {
    if (layer.announcements().empty()) return;
    std::string all;
    // Joined into one text, since a second call would replace the first in the live region: "Win"
    // and "Bonus" become "Win. Bonus".
    for (const std::string& a : layer.announcements()) all += (all.empty() ? "" : ". ") + a;
    // Cleared so that the next frame does not say them again.
    layer.announcements().clear();
    velmora_a11y_say(all.c_str());
}

void web::ShowAccessible(AccessibleLayer& layer, const View& view,
                         const std::function<void(const AccessibleNode&)>& press) {
    g_layer = &layer;
    g_press = press;
    SayAnnouncements(layer);
    // Announcements are said before this return, so they are heard even when the elements have not
    // changed.
    if (layer.revision() == g_shown) return;
    g_shown = layer.revision();
    std::string json = "[";
    // Holds just the four numbers; the label is appended to the string directly, so its length
    // does not matter here.
    char num[160];
    for (const AccessibleNode& n : layer.nodes()) {
        if (json.size() > 1) json += ',';
        const char* role = n.role == AccessibleRole::Button ? "button" : n.role == AccessibleRole::Dialog ? "dialog" : "meter";
        // The rect is a centre and a size with y upwards, so the top edge is cy plus half the
        // height. With cx = 2 and w = 1 the left edge is at 1.5 units before conversion to pixels.
        const float left = view.ToPixelX(n.rect.cx - n.rect.w * 0.5f), top = view.ToPixelY(n.rect.cy + n.rect.h * 0.5f);
        const float ppu = view.PixelsPerUnit();
        std::snprintf(num, sizeof num, "\"x\":%.1f,\"y\":%.1f,\"w\":%.1f,\"h\":%.1f,", left, top, n.rect.w * ppu,
                      n.rect.h * ppu);
        json += "{\"role\":\"";
        json += role;
        json += "\",";
        json += num;
        json += "\"pressable\":";
        json += n.pressable ? "true" : "false";
        json += ",\"label\":";
        Quote(json, n.Label());
        json += '}';
    }
    json += ']';
    // An empty layer sends "[]", which takes the old elements off the page.
    velmora_a11y_show(json.c_str());
}

// Asked of the page on each call, so a setting changed meanwhile is seen; false when the browser
// has no matchMedia.
bool web::PrefersReducedMotion() { return velmora_a11y_reduced_motion() != 0; }

void web::LabelCanvas(const std::string& label) { velmora_a11y_label_canvas(label.c_str()); }
// clang-format on
