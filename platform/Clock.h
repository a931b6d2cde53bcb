#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/DateTime.h"

// A time zone: how far local wall-clock time is ahead of UTC at each moment.
class TimeZone {
public:
    virtual ~TimeZone() = default;
    // Seconds east of UTC at the moment `utc`.
    virtual int64_t OffsetAt(DateTime utc) const = 0;
    virtual std::string Name() const = 0;
    DateTime ToLocal(DateTime utc) const { return utc.AddSeconds(static_cast<double>(OffsetAt(utc))); }
    // The moment a local wall-clock reading names. A reading skipped by a spring-forward change
    // counts with the offset before it (so 02:30 becomes 03:30); a reading that occurs twice in
    // autumn names the earlier moment.
    DateTime ToUtc(DateTime local) const;

    static std::shared_ptr<const TimeZone> Fixed(int64_t offsetSeconds);
    // A zone of the system's time-zone database ("Europe/Berlin", "UTC"); nullptr with `error`
    // set when the name is not one (only database names are accepted, never paths).
    static std::shared_ptr<const TimeZone> Named(const std::string& name, std::string* error = nullptr);
    // The zone the process runs in (TZ or the system's setting).
    static std::shared_ptr<const TimeZone> Process();
};

// Time as the game sees it. The frame loop advances it; tests step it by hand.
class Clock {
public:
    virtual ~Clock() = default;
    virtual DateTime UtcNow() const = 0;
    virtual DateTime LocalNow() const = 0;
    // The device's zone, for turning local readings into moments and back.
    virtual const TimeZone& Zone() const = 0;
    float DeltaTime() const { return dt_; }
    double GameTime() const { return time_; }
    // Called once per frame by the frame loop before updates run.
    virtual void BeginFrame(float dt) {
        dt_ = dt;
        time_ += dt;
    }

protected:
    float dt_ = 0;
    double time_ = 0;
};

// Reads the device's wall clock.
class SystemClock : public Clock {
public:
    DateTime UtcNow() const override;
    DateTime LocalNow() const override;
    const TimeZone& Zone() const override;
};

// A clock that only moves when told to: wall time follows game time plus explicit jumps.
class ManualClock : public Clock {
public:
    explicit ManualClock(DateTime utcStart = DateTime::FromUnixSeconds(1'798'761'600), int64_t localOffsetSeconds = 0)
        : utc_(utcStart), zone_(TimeZone::Fixed(localOffsetSeconds)) {}
    ManualClock(DateTime utcStart, std::shared_ptr<const TimeZone> zone) : utc_(utcStart), zone_(std::move(zone)) {}
    DateTime UtcNow() const override { return utc_; }
    DateTime LocalNow() const override { return zone_->ToLocal(utc_); }
    const TimeZone& Zone() const override { return *zone_; }
    void BeginFrame(float dt) override {
        Clock::BeginFrame(dt);
        utc_ = utc_.AddSeconds(dt);
    }
    // Moves the device clocks without game time passing.
    void ShiftWall(double seconds) { utc_ = utc_.AddSeconds(seconds); }
    void SetUtc(DateTime t) { utc_ = t; }
    void SetZone(std::shared_ptr<const TimeZone> zone) { zone_ = std::move(zone); }

private:
    DateTime utc_;
    std::shared_ptr<const TimeZone> zone_;
};
