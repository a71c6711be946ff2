/*
 * Turns failures into `GenError` values through named factories that share one private
 * constructor. Each factory picks a variant, a word to record it by, an introduction and a detail.
 * The constructor joins the last two into `what()`, passing only the detail through
 * `incoming::report`, and keeps the introduction's length so that `detail()` can cut it off. The
 * recorded word is held as a view, so it has to outlive the error: here it is a literal or an
 * enum's name.
 */
#include "agents/error.hpp"

#include <fmt/core.h>

#include "base/incoming.hpp"
#include "base/text.hpp"

namespace reva::generator {

using namespace std::chrono;
using agents::Spent;

GenError::GenError(Variant variant, std::string_view kind, std::string_view prefix,
                   std::string_view detail, std::shared_ptr<const Spent> spent)
    // A tutor's output may name its proxy or an address with a password in it, and the message
    // is shown, logged and kept.
    : runtime_error(fmt::format("{}{}", prefix, incoming::report(detail))),
      variant_(variant),
      kind_(kind),
      prefix_bytes_(prefix.size()),
      spent_(std::move(spent)) {}

GenError GenError::binary_not_found() {
  return {Variant::BinaryNotFound, "executable-missing", "", "agent binary not found"};
}

GenError GenError::binary_not_found(std::string_view why) {
  return {Variant::BinaryNotFound, "executable-missing", "agent binary not found: ", why};
}

GenError GenError::command_left_out() {
  return {Variant::BinaryNotFound, "executable-missing", "",
          "this class's custom command was left out when its profile was imported; choose a "
          "tutor for the class in its settings"};
}

// A limit under one second is given in milliseconds, a longer one in seconds with any fraction:
// 500 ms reads "500ms" and 1500 ms reads "1.5s".
GenError GenError::timed_out(milliseconds limit) {
  return {Variant::TimedOut, "timeout", "agent timed out after ",
          limit < 1s ? fmt::format("{}ms", limit.count())
                     : fmt::format("{}s", duration<double>{limit}.count())};
}

GenError GenError::exited(int status, std::string_view output) {
  // A program's last line ends in a newline, which is no part of its words.
  return {Variant::Exited, "process-failed", fmt::format("agent exited with status {}: ", status),
          text::trim(output)};
}

GenError GenError::unparsable(std::string_view detail) {
  return {Variant::Unparsable, "invalid-response", "could not parse agent output: ", detail};
}

GenError GenError::review_failed(std::string_view detail) {
  return {Variant::ReviewFailed, "quality-failed", "lesson did not pass review: ", detail};
}

GenError GenError::unusable(std::string_view detail, Spent spent) {
  // Written before `spent` is moved from below, because it reads the model's name.
  const auto prefix = fmt::format("provider returned an unusable response ({}): ", spent.model);
  return {Variant::Unusable, "invalid-response", prefix, detail,
          std::make_shared<Spent>(std::move(spent))};
}

// The stop kind's name becomes `kind()`, which tells stops apart though they share one variant.
// With an empty introduction, `detail()` is the whole message.
GenError GenError::stopped(agents::StopKind kind, std::string_view message, Spent spent) {
  return {Variant::Stopped, enums::name(kind), "", message,
          std::make_shared<Spent>(std::move(spent))};
}

GenError GenError::io(std::string_view detail) {
  return {Variant::Io, "io-failed", "io error: ", detail};
}

GenError GenError::provider_api(std::string_view message) {
  return {Variant::ProviderApi, "provider-failed", "provider API error: ", message};
}

}  // namespace reva::generator
