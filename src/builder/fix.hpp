#pragma once

#include <string>

#include "builder/patch.hpp"
#include "builder/redraft.hpp"
#include "custom/records.hpp"
#include "custom/store.hpp"
#include "generation/generator.hpp"

namespace reva::class_builder {

/// A change the tutor made to settle a finding, and that left the draft no worse.
struct Change {
  domain::custom::CourseDraft draft;
  /// What the tutor says it changed.
  std::string note;
};

/// Has the tutor settle one finding with a patch. A patch that leaves more validator issues than
/// the draft had is asked for once more and then refused.
Change fix_custom_course_finding(const Generator& generator,
                                 const domain::custom::CourseBrief& brief,
                                 const domain::custom::CourseDraft& draft,
                                 const domain::custom::ReviewFinding& finding);

std::string fix_prompt(const domain::custom::CourseBrief& brief,
                       const domain::custom::CourseDraft& draft,
                       const domain::custom::ReviewFinding& finding);

/// Lays a change the tutor made on the draft it read (`read`) over the draft as it is stored now,
/// which the learner may have edited while the tutor worked: what the learner changed stays.
/// Refuses, as the tutor's change does, when that leaves it worse.
Laid reapplied(const domain::custom::CourseDraft& read, const Change& change,
               const domain::custom::CourseDraft& stored);

/// The note a settled finding keeps.
std::string tutor_note(std::string_view note);

/// The note of a finding that stays open because the learner's edits kept out the tutor's change
/// to `laid.kept`; `applied` says whether the rest of it was taken.
std::string kept_out_note(const Laid& laid, bool applied);

}  // namespace reva::class_builder
