#include "platform/adsdk/ad_network.h"

#include <algorithm>

namespace nm {

bool AdNetwork::later(const Job& a, const Job& b) {
  if (a.steppedDue != b.steppedDue) return a.steppedDue > b.steppedDue;
  return a.due != b.due ? a.due > b.due : a.seq > b.seq;
}

void AdNetwork::load(const std::string& unitId, AdFormat format, std::function<void(const AdLoadResult&)> done) {
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(unitId);
  }
  const AdUnit* unit = units_.find(unitId);
  const bool atOnce = !settings_.enabled || !unit || unit->format != format || settings_.fillAtOnce;
  const double latency = atOnce ? 0.0 : unit->latencySeconds;
  schedule(latency, [this, unitId, format, done = std::move(done)] { done(decide(unitId, format)); });
}

AdLoadResult AdNetwork::decide(const std::string& unitId, AdFormat format) {
  AdLoadResult r;
  const AdUnit* unit = units_.find(unitId);
  if (!settings_.enabled) {
    r.error = {kAdErrorInvalidRequest, "Ads are turned off in this build."};
  } else if (!unit) {
    r.error = {kAdErrorInvalidRequest, "Ad unit \"" + unitId + "\" is not configured on the ad network."};
  } else if (unit->format != format) {
    r.error = {kAdErrorInvalidRequest, "Ad unit \"" + unitId + "\" serves " + adFormatName(unit->format) +
                                           " ads, not " + adFormatName(format) + " ads."};
  } else if (settings_.fillAtOnce || unit->fillRate >= 1.0) {
    r.filled = true;
  } else {
    // Drawn here, in the order the loads complete, so a seed gives the same fills every run.
    r.filled = std::uniform_real_distribution<double>(0.0, 1.0)(random_) < unit->fillRate;
    if (!r.filled) r.error = {kAdErrorNoFill, "No fill: the ad network has no ad for \"" + unitId + "\"."};
  }
  return r;
}

std::vector<std::string> AdNetwork::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

size_t AdNetwork::requestCount() const {
  std::lock_guard lock(mutex_);
  return requests_.size();
}

const char* adFormatName(AdFormat format) { return format == AdFormat::Interstitial ? "interstitial" : "rewarded"; }

}  // namespace nm
