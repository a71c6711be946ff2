#pragma once

#include <stop_token>
#include <string>

#include "builder/kept_edits.hpp"
#include "builder/patch.hpp"
#include "custom/records.hpp"
#include "custom/store.hpp"
#include "generation/generator.hpp"

namespace reva::class_builder {

/// A change the tutor made to settle a finding, and that left the draft no worse.
struct Change {
  domain::custom::CourseDraft draft;
  /// What the tutor says it changed.
  std::string note;
  /// The patch that was accepted, to be applied again to the draft as it is when it is saved.
  DraftPatch patch;
};

/// A change as it was saved over the learner's edits.
struct Reapplied {
  domain::custom::CourseDraft draft;
  /// What the learner changed that the change would have changed too; theirs stayed.
  std::vector<std::string> kept;
};

/// Has the tutor settle one finding with a patch. A patch that leaves more validator issues than
/// the draft had is asked for once more and then refused.
Change fix_custom_course_finding(const Generator& generator,
                                 const domain::custom::CourseBrief& brief,
                                 const domain::custom::CourseDraft& draft,
                                 const domain::custom::ReviewFinding& finding,
                                 const std::stop_token& stop);

std::string fix_prompt(const domain::custom::CourseBrief& brief,
                       const domain::custom::CourseDraft& draft,
                       const domain::custom::ReviewFinding& finding);

/// Applies an accepted patch, written for the draft `read`, to the draft as it is stored now, when
/// the learner may have edited it while the tutor worked: what the learner changed stays. Refuses,
/// as the tutor's change does, when that leaves it worse.
Reapplied reapplied(const domain::custom::CourseDraft& read, const Change& change,
                    const domain::custom::CourseDraft& stored);

/// The note a settled finding keeps.
std::string tutor_note(std::string_view note);

/// The note of a finding that stays open because the learner's edits kept out the tutor's change
/// to `kept`; `applied` says whether the rest of it was taken.
std::string kept_out_note(const std::vector<std::string>& kept, bool applied);

}  // namespace reva::class_builder
