#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "agents/error.hpp"
#include "base/files.hpp"

/// The ledger of model calls. A call is recorded before it is sent, so a crash can never leave one
/// that looks successful. Every failure here is a `GenError`.
namespace reva::agents::store {

enum class CallStatus { Running, Succeeded, Failed, Cancelled, Interrupted };
BOOST_DESCRIBE_ENUM(CallStatus, Running, Succeeded, Failed, Cancelled, Interrupted)

/// How a call ended.
struct Outcome {
  CallStatus status = CallStatus::Failed;
  std::string model;
  std::optional<Usage> usage;
  std::optional<std::string> error_kind;
  std::uint64_t duration_ms = 0;
};

/// Records a call as running, unless the monthly budget or the rules for video refuse it.
void begin(const fs::path& database, std::string_view call_id, const RunRequest& request,
           const std::optional<std::string>& fallback_of);
/// Closes a running call. A second time fails.
void finish_as(const fs::path& database, std::string_view call_id, const Outcome& outcome);
/// Closes the calls that the last run left open, and returns their number.
std::int64_t sweep_interrupted(const fs::path& database);

/// Whether the ledger itself failed, which trying another runner would not cure.
bool is_storage_failure(const GenError& error);

}  // namespace reva::agents::store
