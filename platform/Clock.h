#pragma once
#include "platform/DateTime.h"

// Time as the game sees it. The frame loop advances it; tests step it by hand.
class Clock {
public:
    virtual ~Clock() = default;
    virtual DateTime UtcNow() const = 0;
    virtual DateTime LocalNow() const = 0;
    float DeltaTime() const { return dt_; }
    double GameTime() const { return time_; }
    // Called once per frame by the frame loop before updates run.
    virtual void BeginFrame(float dt) { dt_ = dt; time_ += dt; }

protected:
    float dt_ = 0;
    double time_ = 0;
};

// Reads the device's wall clock.
class SystemClock : public Clock {
public:
    DateTime UtcNow() const override;
    DateTime LocalNow() const override;
};

// A clock that only moves when told to: wall time follows game time plus explicit jumps.
class ManualClock : public Clock {
public:
    explicit ManualClock(DateTime utcStart = DateTime::FromUnixSeconds(1'798'761'600), int64_t localOffsetSeconds = 0)
        : utc_(utcStart), localOffset_(localOffsetSeconds) {}
    DateTime UtcNow() const override { return utc_; }
    DateTime LocalNow() const override { return utc_.AddSeconds(static_cast<double>(localOffset_)); }
    void BeginFrame(float dt) override {
        Clock::BeginFrame(dt);
        utc_ = utc_.AddSeconds(dt);
    }
    // Moves the device clocks without game time passing.
    void ShiftWall(double seconds) { utc_ = utc_.AddSeconds(seconds); }
    void SetUtc(DateTime t) { utc_ = t; }

private:
    DateTime utc_;
    int64_t localOffset_;
};
