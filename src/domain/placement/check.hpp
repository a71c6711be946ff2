#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/enrollment/snapshot.hpp"
#include "domain/placement/criteria.hpp"
#include "domain/placement/rounds.hpp"

/// The placement check of an enrolment draft: an entry round that samples every stage up to the
/// learner's goal, and at most one short round of follow-ups on what was missed.
namespace reva::domain::placement {

/// What the entry round sampled from one stage.
struct StageSample {
  std::string id;
  std::string label;
  std::size_t questions = 0;
  std::vector<std::string> samples;
};
BOOST_DESCRIBE_STRUCT(StageSample, (), (id, label, questions, samples))

/// A check at its newest round.
struct DiagnosticView {
  std::string attempt_id;
  std::string round_id;
  std::uint32_t ordinal = 0;
  std::uint32_t revision = 0;
  std::vector<QuestionView> questions;
  assessments::Responses responses;
  /// Of all submitted rounds.
  std::vector<CriterionResult> criteria;
  bool submitted = false;
  bool completed = false;
  bool can_follow_up = false;
  /// False once the draft, the course or its bank has changed. The check can still be finished,
  /// but no path is recommended from it.
  bool matches_draft = false;
  enrollment::CourseReference course;
  std::string scope_note;
  std::uint32_t estimated_minutes = 0;
  std::vector<StageSample> stages;
};
BOOST_DESCRIBE_STRUCT(DiagnosticView, (),
                      (attempt_id, round_id, ordinal, revision, questions, responses, criteria,
                       submitted, completed, can_follow_up, matches_draft, course, scope_note,
                       estimated_minutes, stages))

std::optional<DiagnosticView> get(Connection& db, std::string_view draft_id);

/// Shows the draft's check if it has one. `restart` replaces a finished check, never an open one.
DiagnosticView start(Connection& db, std::string_view draft_id,
                     std::uint32_t expected_draft_revision, bool restart, Instant now);

/// Returns the new revision of the round's answers.
std::uint32_t save_response(Connection& db, std::string_view draft_id, std::string_view round_id,
                            std::uint32_t expected_revision, std::string_view question_id,
                            const assessments::Response& response, Instant now);

/// Submitting the follow-up round also completes the check.
DiagnosticView submit(Connection& db, std::string_view draft_id, std::string_view round_id,
                      std::uint32_t expected_revision, Instant now);

/// Opens the follow-up round after the entry round `round_id`.
DiagnosticView follow_up(Connection& db, std::string_view draft_id, std::string_view round_id,
                         Instant now);

DiagnosticView finish(Connection& db, std::string_view draft_id, std::string_view round_id,
                      Instant now);

}  // namespace reva::domain::placement
