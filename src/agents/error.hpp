#pragma once

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "agents/types.hpp"

namespace reva::agents {

/// Why a running agent or tool was stopped.
enum class StopKind {
  UsageLimit,
  BudgetStop,
  MaxTurns,
  ProviderFailed,
  ProcessFailed,
  /// It would have gone on spending beyond the learner's plan.
  Overage,
  Cap,
  /// It wrote nothing for too long; `Timeout` is the limit on the whole run.
  Idle,
  Timeout,
  Learner,
  Quit,
  PermissionDenied,
  /// It started on an API key where a subscription was expected.
  ApiKeySource,
};
BOOST_DESCRIBE_ENUM(StopKind, UsageLimit, BudgetStop, MaxTurns, ProviderFailed, ProcessFailed,
                    Overage, Cap, Idle, Timeout, Learner, Quit, PermissionDenied, ApiKeySource)
constexpr Spelling spelling(StopKind) { return Spelling::Kebab; }

/// What a call had used by the time it failed.
struct Spent {
  std::string model;
  Usage usage;
};

}  // namespace reva::agents

namespace reva::generator {

/// The failure of a model call, or of a program that the desk runs.
class GenError : public std::runtime_error {
 public:
  enum class Variant {
    BinaryNotFound,
    TimedOut,
    Exited,
    Unparsable,
    ReviewFailed,
    Unusable,
    Stopped,
    Io,
    ProviderApi,
  };

  static GenError binary_not_found();
  /// The same, with why the program could not be started and what to do about it.
  static GenError binary_not_found(std::string_view why);
  /// A custom tutor without a command, as an import that leaves out an archive's commands leaves a
  /// class taught by one.
  static GenError command_left_out();
  static GenError timed_out(std::chrono::milliseconds limit);
  static GenError exited(int status, std::string_view output);
  static GenError unparsable(std::string_view detail);
  static GenError review_failed(std::string_view detail);
  /// An answer came, and was paid for, but cannot be used.
  static GenError unusable(std::string_view detail, agents::Spent spent);
  static GenError stopped(agents::StopKind kind, std::string_view message, agents::Spent spent);
  static GenError io(std::string_view detail);
  /// Any refusal or provider's failure that has a sentence of its own.
  static GenError provider_api(std::string_view message);

  Variant variant() const { return variant_; }
  /// The word for it in the ledger and the execution log; when `Stopped`, the stop kind's id.
  std::string_view kind() const { return kind_; }
  /// The message without the words that introduce its variant.
  std::string_view detail() const { return what() + prefix_bytes_; }
  /// Null unless it is `Unusable` or `Stopped`.
  const agents::Spent* spent() const { return spent_.get(); }

 private:
  GenError(Variant variant, std::string_view kind, std::string_view prefix, std::string_view detail,
           std::shared_ptr<const agents::Spent> spent = nullptr);

  Variant variant_;
  std::string_view kind_;
  std::size_t prefix_bytes_;
  std::shared_ptr<const agents::Spent> spent_;
};

}  // namespace reva::generator

namespace reva {
using generator::GenError;
}
