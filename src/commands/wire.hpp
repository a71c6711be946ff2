#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "commands/call.hpp"

/// The messages between a page and the desk, one JSON value each:
///
///     > {"id":1,"command":"get_class_path","args":{"courseId":"german"}}
///     < {"id":1,"ok":null}      or      {"id":1,"error":"the rejection text"}
///     < {"event":"classroom:state","payload":{"refresh":true}}
///
/// A raw call carries "body" (Base64) and "headers" in place of "args".
namespace reva::commands::wire {

struct Request {
  /// Null when the message is not a call at all.
  Json id;
  std::expected<Call, std::string> call;
};

/// A longer message is refused unread, as a reader of the wire keeps no more of it. The longest
/// that the interface sends is a profile archive to restore: five years of study make 105 MB.
inline constexpr std::size_t max_message_bytes = 256 << 20;

/// A message this long, a profile archive say, takes a while to read, and leaves much freed memory
/// behind once answered.
inline constexpr std::size_t long_message_bytes = 1 << 20;

Request read_request(std::string_view message);
/// The command of a call, found by the desk's own reader without keeping its arguments, wherever
/// the command stands among the members: where it leads, as in the interface's calls, nothing
/// after it is read. Nothing for any other message.
std::optional<std::string> command_of(std::string_view message);
std::string answer_message(const Json& id, const Answer& answer);
std::string event_message(std::string_view event, std::string_view payload_json);

}  // namespace reva::commands::wire
