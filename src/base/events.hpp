#pragma once

#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "base/json.hpp"

namespace reva {

/// A notice for the interface: its name on the wire and the record it carries. News that only
/// says "read again" carries nothing: `Event<void>`. Declare each once, in the header of the layer
/// that sends it, and list it in the command table so that the interface's types name it.
template <class Payload>
struct Event {
  std::string_view name;
};

/// Where notices for the interface go. Emit from any thread, but never with the database locked.
class EventSink {
 public:
  virtual ~EventSink() = default;

  template <class Payload>
  requires(!std::is_void_v<Payload>) void emit(const Event<Payload>& event,
                                               const std::type_identity_t<Payload>& payload) {
    deliver(event.name, json::write(payload));
  }

  void emit(const Event<void>& event) { deliver(event.name, "null"); }

 protected:
  /// For a sink that hands on what another sink was given, already written.
  static void pass_on(EventSink& to, std::string_view event, std::string payload_json) {
    to.deliver(event, std::move(payload_json));
  }

 private:
  virtual void deliver(std::string_view event, std::string payload_json) = 0;
};

}  // namespace reva
