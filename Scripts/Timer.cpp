/*
 * Counts down to a UTC moment, refreshing a label as the clock's second changes and running a
 * callback at the end. SetTimer stores the setup and Update does the counting. _status is 0 before
 * first use, 1 while running and -1 once expired; it is set before the callback runs, so the
 * callback already sees -1.
 */
#include "Scripts/Timer.h"

#include <cstdio>

#include "platform/Clock.h"
#include "platform/Platform.h"

std::string Timer::Format(int64_t ticks, const std::string& format) {
    int64_t secs = ticks / DateTime::TicksPerSecond;
    // Whole days are dropped: 90061 seconds, a day plus 01:01:01, gives 1, 1 and 1.
    int64_t h = secs / 3600 % 24, m = secs / 60 % 60, s = secs % 60;
    std::string out;
    for (size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (c == '\\' && i + 1 < format.size()) {
            out.push_back(format[++i]);
            continue;
        }
        // Only a doubled letter is a field; a single h, m or s is copied as it stands.
        if (i + 1 < format.size() && format[i + 1] == c && (c == 'h' || c == 'm' || c == 's')) {
            int64_t v = c == 'h' ? h : c == 'm' ? m : s;
            char buf[8];
            std::snprintf(buf, sizeof buf, "%02lld", static_cast<long long>(v));
            out += buf;
            ++i;
            continue;
        }
        out.push_back(c);
    }
    return out;
}

// The second under way is not shown as left: a full hour to go reads 00:59:59 at once, and a full
// day 23:59:59 rather than wrapping to 00:00:00 (on a clock that has not moved since the target was set).
std::string Timer::Shown(int64_t remaining, const std::string& format) { return Format(remaining - 1, format); }

void Timer::SetTimer(DateTime target, Text* text, Action callback, const std::string& prefix,
                     const std::string& format) {
    _target = target;
    _text = text;
    _callback = std::move(callback);
    _prefix = prefix;
    _format = format;
    int64_t now = UtcNow().ticks;
    // A target already reached runs the callback inside this call and leaves the label's text
    // alone.
    if (_target.ticks - now <= 0) {
        _status = -1;
        if (_callback) _callback();
        return;
    }
    _ticks = now;
    _status = 1;
    if (_text) _text->SetText(_prefix + Shown(_target.ticks - now, _format));
}

void Timer::Reset(DateTime target) {
    // Does nothing before the first SetTimer; an expired timer starts again with its kept label,
    // callback and formats.
    if (_status != 0) SetTimer(target, _text.get(), _callback, _prefix, _format);
}

void Timer::Update() {
    if (_status <= 0) return;
    int64_t now = UtcNow().ticks;
    // Compares whole clock seconds, not elapsed time. If the clock is set back, nothing happens
    // until it passes the last second handled.
    if (_ticks / DateTime::TicksPerSecond >= now / DateTime::TicksPerSecond) return;
    _ticks = now;
    int64_t remaining = _target.ticks - _ticks;
    if (remaining <= 0) {
        if (_text) _text->SetText("");
        _status = -1;
        if (_callback) _callback();
        return;
    }
    if (_text) _text->SetText(_prefix + Shown(remaining, _format));
}
