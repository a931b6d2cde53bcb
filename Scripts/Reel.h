/*
 * Declares one scrolling strip of symbols and the calls its owner uses to set it up, spin it, stop
 * it and shift it. Delayed starts and stops are private methods returning a Task, Update is the
 * component's own hook, and outcomes go back through three stored callbacks. Motion state is open
 * to other code through read-only getters.
 */
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/scene/SceneObject.h"
#include "platform/tasks/Task.h"

class Game;
class Item;

// A strip of symbols scrolling down behind its panel's mask; stops on a given strip position.
class Reel : public Component {
public:
    std::unique_ptr<Component> Clone() const override { return CopyMembers(*this); }
    static constexpr float ITEM_HEIGHT = 75.0f;
    static constexpr float ITEM_TIME = 0.03f;

    void InitReel(Game* game, int32_t i, const std::array<int32_t, 26>& reel, int32_t shift = 0);
    void SetCallbacks(std::function<void(int32_t, int32_t)> reelBroken, std::function<void(int32_t)> reelStopped,
                      std::function<void(int32_t)> reelAdjusted);
    void SpinReel(float delay);
    void StopReel(float delay, int32_t index);
    void StartAdjust(int32_t adjust);
    void RunEffect(int32_t adjust);
    void StopEffect(int32_t adjust = 0);
    void Update() override;

    // GameClient::Idle polls this on the game's reels; one that is still true keeps the client
    // from being idle.
    bool spinning() const { return isSpinning; }
    bool adjusting() const { return isAdjusting; }
    float currentSpeed() const { return speed; }
    int32_t stopIndex() const { return _stop; }
    const std::vector<Item*>& items() const { return _items; }
    // Symbol codes shown at rows -1, 0 and +1, read from the items' places.
    std::array<int32_t, 3> Shown() const;

private:
    Task StartReel(float delay);
    Task BreakReel(float delay, int32_t index);
    int32_t ReferenceIndex(int32_t listPos) const;

    bool isSpinning = false;
    bool isAdjusting = false;
    float speed = 0;
    int32_t _index = 0;
    // Lies outside the strip positions 0 to 25, so it cannot be mistaken for one.
    int32_t _stop = -1;
    int32_t _adjust = 0;
    Game* _game = nullptr;
    // Plain pointers: destroying the reel does not destroy the items.
    std::vector<Item*> _items;
    std::function<void(int32_t, int32_t)> OnReelBroken;
    std::function<void(int32_t)> OnReelStopped;
    std::function<void(int32_t)> OnReelAdjusted;
};
