/*
 * Records emitted events in memory, so that a test can read their payloads back by name, parsed
 * and in order of arrival.
 */
#pragma once

#include <string>
#include <vector>

#include "base/events.hpp"
#include "base/guarded.hpp"

namespace reva::test {

/// Keeps what is emitted.
class RecordedEvents : public EventSink {
 public:
  // Hands out a copy made under the lock; a name not seen yet gives an empty list.
  std::vector<Json> payloads(const std::string& event) { return (*recorded_.lock())[event]; }

 private:
  void deliver(std::string_view event, std::string payload_json) override {
    (*recorded_.lock())[std::string{event}].push_back(json::parse(payload_json));
  }

  Guarded<std::map<std::string, std::vector<Json>>> recorded_;
};

}  // namespace reva::test
