#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/json.hpp"

namespace reva::domain::assessments {

enum class OwnerKind { LegacyPrimary, EnrollmentDraft, Class, StudySession };
BOOST_DESCRIBE_ENUM(OwnerKind, LegacyPrimary, EnrollmentDraft, Class, StudySession)

/// Whose attempt it is. An owner has at most one active attempt, whatever its purpose.
struct Owner {
  OwnerKind kind{};
  /// The id of the draft, class or session; for a legacy day, its date.
  std::string key;
};

enum class Purpose { Retrieval, Diagnostic, UnitChallenge, ExitCheck, Lesson };
BOOST_DESCRIBE_ENUM(Purpose, Retrieval, Diagnostic, UnitChallenge, ExitCheck, Lesson)

/// One frozen question. The engine never looks into its body.
struct Item {
  std::string id;
  Json body;
};
BOOST_DESCRIBE_STRUCT(Item, (), (id, body))

enum class ResponseStatus { Draft, Answered, Skipped };
BOOST_DESCRIBE_ENUM(ResponseStatus, Draft, Answered, Skipped)

struct Response {
  std::string answer;
  ResponseStatus status = ResponseStatus::Draft;

  bool operator==(const Response&) const = default;
};
BOOST_DESCRIBE_STRUCT(Response, (), (answer, status))

/// By item id.
using Responses = std::map<std::string, Response, std::less<>>;

/// The end of a round, which never changes.
struct Submission {
  std::uint32_t answer_revision = 0;
  Responses responses;
  /// The grading, in the caller's own form.
  Json result;
  std::string submitted_at;
};

struct Round {
  std::string id;
  std::string attempt_id;
  /// Counted from 1.
  std::uint32_t ordinal = 0;
  std::string rubric_version;
  std::vector<Item> items;
  /// Rises by one with every change of `responses`.
  std::uint32_t revision = 0;
  Responses responses;
  std::optional<Submission> submission;
};

enum class AttemptStatus { Active, Completed, Abandoned };
BOOST_DESCRIBE_ENUM(AttemptStatus, Active, Completed, Abandoned)

struct Attempt {
  std::string id;
  Owner owner;
  Purpose purpose{};
  /// Frozen at the start, in the caller's own form.
  Json context;
  AttemptStatus status{};
  /// In the order of their ordinals.
  std::vector<Round> rounds;
};

}  // namespace reva::domain::assessments
