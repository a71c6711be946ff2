#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "legacy/rows.hpp"

namespace reva::storage::primary_import {

/// Why a day cannot be moved faithfully. The values are codes, so their order is fixed.
enum class RecoveryReason : std::uint8_t {
  UnreadableServiceDate,
  UnexpectedStatus,
  UnexpectedStep,
  UnexpectedSessionType,
  BadReadingSeconds,
  UnresolvedSubject,
  MissingConcept,
  FocusMismatch,
  AmbiguousCourse,
  MissingCourse,
  MissingCompletionTime,
  UnreadableResources,
  UnreadableAssessment,
  MissingCourseSnapshot,
};

/// One study day of the earlier daily routine. Its rows belong to the tables it was read from.
struct PrimaryRecord {
  /// The day's saved identity, which becomes the id of its study session.
  std::string session_id;
  std::string service_date;
  std::string status;
  std::string legacy_step;
  /// The course that the day belongs to: its own, or else that of its concept.
  std::optional<std::string> focus;
  std::vector<std::string> attempt_ids;
  std::vector<RecoveryReason> reasons;

  const LegacyRow* day = nullptr;
  /// Null when it has none.
  const LegacyRow* concept_ = nullptr;
  /// The row that holds the day's lesson; null when there is none, or no telling which.
  const LegacyRow* course = nullptr;

  bool completed() const { return status == "completed"; }
  bool finished() const { return completed() || status == "skipped"; }
};

/// Refuses a database whose schema or ledger the import does not know.
void require_known_schema(Connection& db);

/// Every day, by date, with the reasons to hold it back. Refuses saved identities that are not
/// whole, since no day could then be trusted to move exactly once.
std::vector<PrimaryRecord> inspect(const LegacyTables& tables);

}  // namespace reva::storage::primary_import
