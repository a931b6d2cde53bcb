#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "platform/DateTime.h"
#include "platform/scene/Graphics.h"

// A countdown label to a UTC moment, running an action when it is reached.
class Timer : public Component {
public:
    std::unique_ptr<Component> Clone() const override { return CopyMembers(*this); }
    using Action = std::function<void()>;
    void SetTimer(DateTime target, Text* text = nullptr, Action callback = {}, const std::string& prefix = "",
                  const std::string& format = "hh\\:mm\\:ss");
    void Reset(DateTime target);
    void Update() override;
    int32_t status() const { return _status; }
    // "hh", "mm", "ss" as two digits of the remaining time's components; "\" makes the next
    // character literal.
    static std::string Format(int64_t ticks, const std::string& format);
    // What the label shows with `remaining` ticks to go.
    static std::string Shown(int64_t remaining, const std::string& format);

private:
    DateTime _target;
    Ref<Text> _text;
    int32_t _status = 0;
    int64_t _ticks = 0;
    std::string _prefix;
    std::string _format;
    Action _callback;
};
