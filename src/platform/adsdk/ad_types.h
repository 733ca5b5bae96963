#pragma once
// The plain types of the ads SDK: errors, rewards, requests and the events of an ad object.
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace nm {

enum class AdFormat { Interstitial, Rewarded };
const char* adFormatName(AdFormat format);

// Why a load or a show failed. Codes: see AdErrorCode.
struct AdError {
  int code = 0;
  std::string message;
};

enum AdErrorCode : int {
  kAdErrorInternal = 0,
  kAdErrorInvalidRequest = 1,  // unknown ad unit, wrong format, ads turned off
  kAdErrorNoFill = 3,          // the network had no ad for this request
  kAdErrorNotReady = 4,        // show before the ad loaded, or after it was shown
  kAdErrorAlreadyShowing = 5,  // another full-screen ad is on screen
  kAdErrorShowFailed = 6,      // the creative could not be presented
};

// What a rewarded ad grants once watched to its end, as the ad unit is configured.
struct AdReward {
  std::string type;
  double amount = 0;
};

// Targeting for a load. The default request carries no keywords and no extras.
struct AdRequest {
  std::vector<std::string> keywords;
  std::map<std::string, std::string> extras;
  static AdRequest defaults() { return {}; }
};

// The outcome of initialising the SDK.
struct AdInitStatus {
  bool adsEnabled = true;
  std::string description;
};

// One event of an ad object: handlers run in the order they were added, on the main thread. A
// handler may drop the ad object (the raise keeps it alive) but must not add handlers to the event
// being raised.
template <class... Args>
class AdEvent {
 public:
  void add(std::function<void(Args...)> handler) { handlers_.push_back(std::move(handler)); }
  size_t handlerCount() const { return handlers_.size(); }
  void raise(const Args&... args) const {
    for (const auto& h : handlers_) h(args...);
  }

 private:
  std::vector<std::function<void(Args...)>> handlers_;
};

}  // namespace nm
