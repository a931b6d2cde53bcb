/*
 * Each sixth Update moves the shown figure a step nearer its target, and the completion action
 * runs when the two are equal; a target no higher than the shown figure is set at once.
 */
#include "Scripts/Number.h"

#include <cstdint>

#include "Scripts/Game.h"

void Number::OnAdded() { _text = object()->Get<Text>(); }

void Number::Show() {
    if (_text) _text->SetText(Game::FormatN0(_current));
}

void Number::SetNumber(int64_t number) {
    _current = number;
    _number = number;
    Show();
    // A count cut short by a direct set still owes its completion action; run it once.
    if (_callback) {
        // The field is cleared before the call, so an action that starts a new count keeps the
        // callback it sets.
        Action done = std::move(_callback);
        _callback = nullptr;
        done();
    }
}

void Number::SetNumberWithAnimation(int64_t number, Action callback, Action audio) {
    _number = number;
    _callback = nullptr;
    _audio = nullptr;
    if (number > _current) {
        _callback = std::move(callback);
        _audio = std::move(audio);
        return;
    }
    _current = number;
    Show();
    if (callback) callback();
}

// No step exceeds the smallest gap in its band, so a count lands exactly on its target: from 40
// left, 13 leaves 27, then threes to 9, then ones.
int64_t Number::StepFor(int64_t d) {
    if (d > 1000) return 321;
    if (d > 300) return 123;
    if (d > 100) return 31;
    if (d > 30) return 13;
    if (d > 10) return 3;
    return 1;
}

void Number::Update() {
    timer = (timer + 1) % 6;
    if (timer > 0) return;
    if (_current >= _number) return;
    int64_t remaining;
    if (__builtin_sub_overflow(_number, _current, &remaining)) remaining = INT64_MAX;
    _current += StepFor(remaining);
    Show();
    if (_audio) _audio();
    if (_current == _number && _callback) {
        Action done = std::move(_callback);
        _callback = nullptr;
        done();
    }
}
