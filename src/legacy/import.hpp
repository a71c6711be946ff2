#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "domain/sessions/lifecycle.hpp"
#include "legacy/inspect.hpp"

/// Earlier versions of the desk ran a daily routine with tables of its own. Its finished days are
/// moved among the study sessions, so that history, progress and exports read one store.
namespace reva::storage::primary_import {

struct ImportedSession {
  std::string service_date;
  std::string session_id;
  domain::sessions::Disposition disposition{};
  /// Absent for a skipped day.
  std::optional<std::string> lesson_version_id;
};

/// A finished day that is held back whole. Every run looks at it again.
struct RetainedSession {
  std::string service_date;
  std::string status;
  std::vector<RecoveryReason> reasons;
};

/// Every day is in exactly one of the four.
struct ImportSummary {
  std::vector<ImportedSession> imported;
  std::vector<RetainedSession> retained;
  std::size_t already_imported = 0;
  std::size_t open = 0;
};

/// Moves what has not been moved yet, in one transaction of its own. The old tables are only read.
ImportSummary apply(Connection& db, Instant now);

}  // namespace reva::storage::primary_import
