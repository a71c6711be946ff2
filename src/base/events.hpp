#pragma once

#include <string>
#include <string_view>

#include "base/json.hpp"

namespace reva {

/// Where notices for the interface go. Emit from any thread, but never with the database locked.
class EventSink {
 public:
  virtual ~EventSink() = default;

  template <class Payload>
  void emit(std::string_view event, const Payload& payload) {
    deliver(event, json::write(payload));
  }

  void emit(std::string_view event) { deliver(event, "null"); }

 private:
  virtual void deliver(std::string_view event, std::string payload_json) = 0;
};

}  // namespace reva
