#include "commands/wire.hpp"

#include <algorithm>
#include <utility>

#include <fmt/core.h>

#include "base/crypto.hpp"
#include "base/json.hpp"
#include "base/lists.hpp"

namespace reva::commands::wire {
namespace {

struct Envelope {
  std::uint64_t id = 0;
  std::string command;
  std::optional<std::string> body;
  std::map<std::string, std::string> headers;

  static constexpr json::Rules json_rules{.defaulted = "headers"};
};
BOOST_DESCRIBE_STRUCT(Envelope, (), (id, command, body, headers))

std::expected<Call, std::string> to_call(Envelope envelope, json::Node& message) {
  Call call{.command = std::move(envelope.command), .raw{.headers = std::move(envelope.headers)}};
  if (envelope.body) {
    call.raw.body = crypto::from_base64(*envelope.body);
    if (!call.raw.body) return std::unexpected("the body of the call is not Base64");
  }
  if (auto* members = std::get_if<json::Node::Object>(&message.content)) {
    if (auto* args = lists::find(*members, "args", &json::Node::Member::key)) {
      call.args = std::move(args->value);
    }
  }
  return call;
}

/// The id of a message that is JSON but no call, so that its sender is not left waiting.
Json id_of(const json::Node& message) {
  if (message.count("id") != 1) return {};
  const auto* id = message.find("id")->as<std::uint64_t>();
  return id ? Json(*id) : Json();
}

/// The id of a message that cannot be read whole, so that its sender is not left waiting.
Json leading_id(std::string_view message) {
  // Only where the id leads, so that a message without a comma is not copied whole.
  constexpr std::size_t id_within_bytes = 256;
  const auto head = json::try_parse(
      std::string{message.substr(0, std::min(message.find(','), id_within_bytes))} + '}');
  const auto id = head ? json::uint_at(*head, "/id") : std::nullopt;
  return id ? Json(*id) : Json();
}

/// Follows the members of the message up to its command, wherever it stands among them, passing
/// over every other member's value without keeping it; it stops at the command, or at whatever
/// shows that the message is no call.
class CommandReader {
 public:
  bool null() { return other(); }
  bool boolean(bool) { return other(); }
  bool number_integer(std::int64_t) { return other(); }
  bool number_unsigned(std::uint64_t) { return other(); }
  bool number_float(double, const std::string&) { return other(); }
  bool binary(Json::binary_t&) { return false; }
  bool start_object(std::size_t) { return open(); }
  bool start_array(std::size_t) { return depth_ > 0 && open(); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool key(std::string& name) {
    at_command_ = depth_ == 1 && name == "command";
    return true;
  }
  bool string(std::string& value) {
    if (!at_command_) return true;
    command = std::move(value);
    return false;
  }
  bool parse_error(std::size_t, const std::string&, const Json::exception&) { return false; }

  std::optional<std::string> command;

 private:
  /// A command that is not a string makes no call.
  bool other() const { return !at_command_; }
  bool open() {
    if (at_command_) return false;
    ++depth_;
    return true;
  }
  bool close() { return --depth_ > 0; }

  std::size_t depth_ = 0;
  bool at_command_ = false;
};

}  // namespace

std::optional<std::string> command_of(std::string_view message) {
  // One too long to be read is refused unread, and claims nothing.
  if (message.size() > max_message_bytes) return std::nullopt;
  CommandReader reader;
  std::size_t consumed = 0;
  json::parse_events(message, consumed, reader);
  return reader.command;
}

Request read_request(std::string_view message) {
  const auto unreadable = [](const json::Error& error) {
    return std::unexpected(fmt::format("unreadable call: {}", error.what()));
  };
  if (message.size() > max_message_bytes) {
    return {leading_id(message), std::unexpected(fmt::format("unreadable call: longer than {} MiB",
                                                             max_message_bytes >> 20))};
  }
  json::Node node;
  try {
    node = json::Node::parse(message);
  } catch (const json::Error& not_json) {
    return {leading_id(message), unreadable(not_json)};
  }
  try {
    auto envelope = json::read_node<Envelope>(node);
    return {envelope.id, to_call(std::move(envelope), node)};
  } catch (const json::Mismatch& not_a_call) {
    return {id_of(node), unreadable(not_a_call)};
  }
}

// The page's answers and events are the desk's own data, written as they stand: what came in from
// outside was cleaned of the secrets where it entered, and a refusal where it was worded.
std::string answer_message(const Json& id, const Answer& answer) {
  if (answer) return fmt::format(R"({{"id":{},"ok":{}}})", json::write(id), *answer);
  return fmt::format(R"({{"id":{},"error":{}}})", json::write(id), json::write(answer.error()));
}

std::string event_message(std::string_view event, std::string_view payload_json) {
  return fmt::format(R"({{"event":{},"payload":{}}})", json::write(event), payload_json);
}

}  // namespace reva::commands::wire
