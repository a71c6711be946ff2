/*
 * Keeps a sliding window of press times and reports when enough presses fall within it, then
 * empties it.
 */
#include "focus/recovery/state.hpp"

#include "focus/recovery/status.hpp"

namespace reva::recovery {

bool Valve::press(Moment now) {
  // A press exactly `valve_time` old still counts.
  std::erase_if(presses_, [&](Moment pressed) { return now - pressed > valve_time; });
  presses_.push_back(now);
  if (presses_.size() < valve_presses) return false;
  presses_.clear();
  return true;
}

}  // namespace reva::recovery
