/*
 * Runs one slot reel as a ring of symbol objects, listed from the lowest to the highest. InitReel
 * builds the ring, SpinReel and StopReel start delayed tasks, and Update does the moving frame by
 * frame. A spin lasts until BreakReel has named a strip position and that symbol has come round to
 * list entry 2; StartAdjust can then shift the resting reel. BreakReel calls its callback without
 * testing it, so SetCallbacks has to come before StopReel.
 */
#include "Scripts/Reel.h"

#include <cmath>
#include <string>

#include "Scripts/Game.h"
#include "Scripts/Item.h"
#include "platform/Clock.h"
#include "platform/Platform.h"

void Reel::InitReel(Game* game, int32_t i, const std::array<int32_t, 26>& reel, int32_t shift) {
    _game = game;
    _index = i;
    _adjust = 0;
    _items.clear();
    const int32_t n = static_cast<int32_t>(reel.size());
    _items.reserve(static_cast<size_t>(n));
    for (int32_t k = 0; k < n; ++k) {
        // Strip position `shift` lands at y = 0: with shift 0, k = 0 gives position 25 one cell
        // below it and k = 1 gives position 0.
        int32_t s = ((shift - 1 + n + k) % n + n) % n;
        SceneObject* o = Game::CreateImage(object()->name() + "_" + std::to_string(s),
                                           "Images/item_" + std::to_string(reel[static_cast<size_t>(s)]), Vec2(0, 0));
        Item* item = o->Add<Item>();
        item->Init(s, reel[static_cast<size_t>(s)]);
        o->SetLocalScale(Vec3(0.9f, 0.9f, 0.9f));
        o->AttachTo(object(), Keep::Local);
        o->SetLocalPosition(Vec3(0, static_cast<float>(k - 1) * ITEM_HEIGHT, 0));
        _items.push_back(item);
    }
    isSpinning = false;
    isAdjusting = false;
}

void Reel::SetCallbacks(std::function<void(int32_t, int32_t)> reelBroken, std::function<void(int32_t)> reelStopped,
                        std::function<void(int32_t)> reelAdjusted) {
    OnReelBroken = std::move(reelBroken);
    OnReelStopped = std::move(reelStopped);
    OnReelAdjusted = std::move(reelAdjusted);
}

// Forgets the last stop at once, before the delay. StartReel leaves _stop alone, so a stop named
// during the delay still counts.
void Reel::SpinReel(float delay) {
    _stop = -1;
    if (CurrentPlatform().tasks) CurrentPlatform().tasks->Start(this, StartReel(delay));
}

void Reel::StopReel(float delay, int32_t index) {
    if (CurrentPlatform().tasks) CurrentPlatform().tasks->Start(this, BreakReel(delay, index));
}

Task Reel::StartReel(float delay) {
    co_await WaitSeconds{delay};
    StopEffect(0);
    isSpinning = true;
    speed = -600;
}

int32_t Reel::ReferenceIndex(int32_t listPos) const {
    const int32_t n = static_cast<int32_t>(_items.size());
    return _items[static_cast<size_t>(((listPos % n) + n) % n)]->Index();
}

Task Reel::BreakReel(float delay, int32_t index) {
    co_await WaitSeconds{delay};
    _stop = index;
    const int32_t n = static_cast<int32_t>(_items.size());
    // Steps forward from the symbol at entry _adjust + 2 to the wanted one, wrapped to 0..25:
    // index 2 seen from 24 gives 4.
    int32_t gap = ((index - ReferenceIndex(_adjust + 2) + n) % n + n) % n;
    OnReelBroken(gap, _index);
}

void Reel::Update() {
    const float dt = DeltaTime();
    const int32_t n = static_cast<int32_t>(_items.size());
    if (isSpinning) {
        // Rotations left until the wanted symbol is at entry 2; each wrap below lowers it by one.
        // With no stop named it is n, which neither stops nor slows the reel.
        int32_t gap = _stop < 0 ? n : ((_stop - ReferenceIndex(2) + n) % n + n) % n;
        if (gap == 0) {
            for (int32_t i = 0; i < n; ++i) {
                SceneObject* o = _items[static_cast<size_t>(i)]->object();
                o->SetLocalPosition(Vec3(o->localPosition().x, static_cast<float>(i - 2) * ITEM_HEIGHT, 0));
            }
            // Reset before the callback, because StartAdjust does nothing while isSpinning is set.
            isSpinning = false;
            _stop = -1;
            _adjust = 0;
            if (OnReelStopped) OnReelStopped(_index);
            return;
        }
        float target = (gap == 1 || gap == 2) ? 150.0f : 2500.0f;
        speed = vmath::MoveTowards(speed, target, dt * 5000.0f);
        // Targets lie one cell below the rest positions, which limits how far a long frame can
        // carry the symbols before the single wrap below.
        for (int32_t i = 0; i < n; ++i) {
            SceneObject* o = _items[static_cast<size_t>(i)]->object();
            Vec3 p = o->localPosition();
            o->SetLocalPosition(
                vmath::MoveTowards(p, Vec3(p.x, static_cast<float>(i - 3) * ITEM_HEIGHT, 0), dt * speed));
        }
        Item* first = _items.front();
        Item* last = _items.back();
        if (first->object()->localPosition().y <= -150.0f) {
            // Move the bottom symbol to the top: the list stays a rotation of the strip.
            for (size_t i = 0; i + 1 < _items.size(); ++i) _items[i] = _items[i + 1];
            _items.back() = first;
            // Read after the move above, so the wrapped symbol lands one cell over the former top
            // one.
            Vec3 lp = last->object()->localPosition();
            first->object()->SetLocalPosition(Vec3(first->object()->localPosition().x, lp.y + ITEM_HEIGHT, 0));
        }
    } else if (isAdjusting) {
        for (int32_t i = 0; i < n; ++i) {
            SceneObject* o = _items[static_cast<size_t>(i)]->object();
            Vec3 p = o->localPosition();
            o->SetLocalPosition(vmath::MoveTowards(p, Vec3(p.x, static_cast<float>(i + _adjust - 2) * ITEM_HEIGHT, 0),
                                                   dt * ITEM_HEIGHT / 0.3f));
        }
        // The exact comparison relies on MoveTowards ending on the target itself, built here by
        // the same expression for i = 0.
        if (_items.front()->object()->localPosition().y == static_cast<float>(_adjust - 2) * ITEM_HEIGHT) {
            isAdjusting = false;
            if (OnReelAdjusted) OnReelAdjusted(_index);
        }
    }
}

void Reel::RunEffect(int32_t adjust) {
    if (isSpinning || isAdjusting) return;
    // At rest, row r shows entry r - _adjust + 2: row 1 with _adjust -1 is entry 4, at 4 - 1 - 2 =
    // 1 cell up. The index is not range-checked.
    _items[static_cast<size_t>(adjust - _adjust + 2)]->RunEffect();
}

void Reel::StopEffect(int32_t adjust) { _items[static_cast<size_t>(adjust - _adjust + 2)]->StopEffect(); }

void Reel::StartAdjust(int32_t adjust) {
    if (isSpinning) return;
    _adjust = adjust;
    isAdjusting = true;
}

// Goes by position, not list order, so it also answers in mid-spin; on a tie the earlier entry
// stays.
std::array<int32_t, 3> Reel::Shown() const {
    // The items nearest to y = -75, 0 and +75.
    std::array<int32_t, 3> out{0, 0, 0};
    std::array<float, 3> best{1e9f, 1e9f, 1e9f};
    for (Item* it : _items) {
        float y = it->object()->localPosition().y;
        for (int r = 0; r < 3; ++r) {
            float d = std::fabs(y - static_cast<float>(r - 1) * ITEM_HEIGHT);
            if (d < best[static_cast<size_t>(r)]) {
                best[static_cast<size_t>(r)] = d;
                out[static_cast<size_t>(r)] = it->Type();
            }
        }
    }
    return out;
}
