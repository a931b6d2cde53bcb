#pragma once
#include <memory>
#include <set>
#include <string>

#include "platform/FrameService.h"
#include "platform/VideoAds.h"
#include "platform/scene/SceneObject.h"
#include "platform/sim/SimQueue.h"
#include "platform/sim/SimSettings.h"

class Text;

// A complete local video-ad network: placements load after the set latency, and a show is a
// full-screen house video with a Skip button, as long as `SimSettings::adsDuration`. Results
// reach the listeners at the start of a frame; a listener that has gone misses them.
class SimVideoAds : public VideoAds, public FrameService {
public:
    struct Stats {
        int inits = 0, loads = 0, videoShows = 0;
    };

    explicit SimVideoAds(const SimSettings& settings);
    ~SimVideoAds() override;

    void Pump() override;
    void Initialize(const std::string& gameId, bool testMode,
                    std::weak_ptr<videoads::InitializationListener> listener) override;
    bool IsInitialized() const override { return initialized_; }
    void Load(const std::string& placementId, std::weak_ptr<videoads::LoadListener> listener) override;
    void Show(const std::string& placementId, std::weak_ptr<videoads::ShowListener> listener) override;

    const Stats& stats() const { return stats_; }
    SimSettings& settings() { return settings_; }
    const std::string& gameId() const { return gameId_; }
    bool testMode() const { return testMode_; }
    bool IsLoaded(const std::string& placementId) const { return loaded_.count(placementId) > 0; }

private:
    struct Showing {
        std::string placement;
        std::weak_ptr<videoads::ShowListener> listener;
        double start = 0;
        Ref<SceneObject> overlay;
        Ref<SceneObject> bar;
        Text* countdown = nullptr;
        Text* skipLabel = nullptr;
        float barWidth = 0, barX = 0;
        int shownSecond = -1;
        bool ended = false;
    };
    double Now() const;
    void Post(double delay, std::function<void()> fn);
    void Open(const std::string& placementId, std::weak_ptr<videoads::ShowListener> listener);
    void Close();
    void Update(double now);

    SimSettings settings_;
    SimQueue queue_;
    Stats stats_;
    std::string gameId_;
    bool testMode_ = false;
    bool initialized_ = false;
    bool initializing_ = false;
    std::set<std::string> loaded_;
    std::unique_ptr<Showing> showing_;
};
