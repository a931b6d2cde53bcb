#pragma once
#include <memory>
#include <string>

// The second video-ad SDK: initialise once with a game id, then load and show placements.
// Results reach listeners on the main thread at the start of a frame. Listeners are held
// weakly: one that has gone by the time its result arrives simply misses it.
namespace videoads {

enum class InitializationError { Unknown, InternalError, InvalidArgument, AdBlockerDetected };
enum class LoadError { Unknown, InitializeFailed, Internal, InvalidArgument, NoFill, Timeout };
enum class ShowError {
    NotInitialized,
    NotReady,
    VideoPlayerError,
    InvalidArgument,
    NoConnection,
    AlreadyShowing,
    Unknown,
    InternalError,
    Timeout
};
// How a show ended, numbered as the SDK does.
enum class ShowCompletionState { SKIPPED = 0, COMPLETED = 1, UNKNOWN = 2 };

class InitializationListener {
public:
    virtual ~InitializationListener() = default;
    virtual void OnInitializationComplete() = 0;
    virtual void OnInitializationFailed(InitializationError error, const std::string& message) = 0;
};

class LoadListener {
public:
    virtual ~LoadListener() = default;
    virtual void OnAdLoaded(const std::string& placementId) = 0;
    virtual void OnAdFailedToLoad(const std::string& placementId, LoadError error, const std::string& message) = 0;
};

class ShowListener {
public:
    virtual ~ShowListener() = default;
    virtual void OnAdShowFailure(const std::string& placementId, ShowError error, const std::string& message) = 0;
    virtual void OnAdShowStart(const std::string& placementId) = 0;
    virtual void OnAdShowClick(const std::string& placementId) = 0;
    virtual void OnAdShowComplete(const std::string& placementId, ShowCompletionState state) = 0;
};

}  // namespace videoads

class VideoAds {
public:
    virtual ~VideoAds() = default;
    virtual void Initialize(const std::string& gameId, bool testMode,
                            std::weak_ptr<videoads::InitializationListener> listener) = 0;
    virtual bool IsInitialized() const = 0;
    virtual void Load(const std::string& placementId, std::weak_ptr<videoads::LoadListener> listener) = 0;
    virtual void Show(const std::string& placementId, std::weak_ptr<videoads::ShowListener> listener) = 0;
};
