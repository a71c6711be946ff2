/*
 * Alternates between an editor's review of the lesson and a revision that follows it, until the
 * review passes or the audits run out. A revision rewrites the sections the editor named, has the
 * metadata made anew for the new body, and then runs the fixed checks and the source checks. The
 * last review and the fixed checks together decide whether the lesson is returned, returned with
 * notes, or refused by a thrown GenError. AuditBasis holds references and views, so what it points
 * to must outlive the call.
 */
#include "generation/passes/audit.hpp"

#include "base/text.hpp"
#include "generation/lesson/checks.hpp"
#include "generation/lesson/sections.hpp"
#include "generation/lesson/shape.hpp"
#include "generation/passes/gate.hpp"
#include "generation/passes/grounding.hpp"
#include "generation/passes/metadata.hpp"
#include "generation/passes/review.hpp"
#include "generation/prompts.hpp"
#include "research/material.hpp"

namespace reva::generator {
namespace {

constexpr int max_audits = 3;
// This score itself is still let through: a lowest score of 3 passes with notes, while 2 is
// refused.
constexpr int lowest_tolerated_score = 3;
constexpr std::chrono::seconds audit_timeout{420};

CourseEditorialReview audit(const LessonJob& job, const GeneratedCourse& lesson,
                            const AuditBasis& basis) {
  job.report("is auditing the prepared lesson for " + job.context);
  const auto request =
      prompt("lesson/audit/review", {{"SECTIONS", text::join(issue_sections(), "; ")},
                                     {"CONTEXT", job.context},
                                     {"BRIEF", json::write(basis.brief)},
                                     {"DOSSIER", basis.dossier},
                                     {"DEPTH", course_depth_report(lesson.markdown, job.budget)},
                                     {"MATERIAL", research::format_source_material(basis.sources)},
                                     {"LESSON", json::write(lesson)}});
  return job.ask<CourseEditorialReview>("quality-review", course_audit_schema(), request,
                                        audit_timeout);
}

/// The editor's reasons for one section, one to a line.
std::string feedback_on(std::string_view title, const CourseEditorialReview& review) {
  std::vector<std::string_view> reasons;
  for (const auto& issue : review.issues) {
    // The section must equal the title exactly. An issue filed under another name brings no
    // correction here.
    if (issue.section == title) reasons.push_back(issue.reason);
  }
  return text::join(reasons, "\n");
}

// Each named section is rewritten by a call of its own, and several issues on one section share
// that call. BODY is the text from before this round, so a later request does not show sections
// already corrected in it.
std::string corrected_body(const LessonJob& job, const std::string& body,
                           const CourseEditorialReview& review, const AuditBasis& basis) {
  auto split = split_course_sections(body);
  bool corrected = false;
  for (std::size_t index = 0; index < section_count; ++index) {
    const auto title = section_titles[index];
    const auto feedback = feedback_on(title, review);
    // No feedback means no call, and the section keeps its text.
    if (feedback.empty()) continue;

    const auto request =
        prompt("lesson/audit/correction",
               {{"SECTION", title},
                {"MIN_WORDS", std::to_string(job.budget.scaled(section_min_words[index]))},
                {"FEEDBACK", feedback},
                {"BRIEF", json::write(basis.brief)},
                {"DOSSIER", basis.dossier},
                {"MATERIAL", research::format_source_material(basis.sources)},
                {"CURRENT", split.sections[index]},
                {"BODY", body}});
    const auto answer = extract_single_section(job.write(request, section_timeout));
    // An empty answer stops the revision, since storing it would wipe out the section.
    if (answer.empty()) {
      throw GenError::review_failed(
          fmt::format("The editor returned no corrected text for {}.", title));
    }
    split.sections[index] = lesson_shape::keep_hint(split.sections[index], answer);
    corrected = true;
  }
  // With nothing corrected the body is returned as it came. rebuild_course_body would also trim
  // its spacing and write all ten headings.
  return corrected ? rebuild_course_body(split) : body;
}

GeneratedCourse revise(const LessonJob& job, const std::string& body,
                       const CourseEditorialReview& review, const AuditBasis& basis) {
  job.report("editor requested a correction: " + review.summary());
  // A review that fails the lesson without naming a usable correction gives the rewrite nothing to
  // work on, so it ends here and not in another audit.
  if (!review.is_actionable()) {
    throw GenError::review_failed(
        "The editor did not identify a valid section and concrete correction for its failing "
        "scores.");
  }
  // The metadata is made from the corrected body, so that it follows the new text. The gate comes
  // next because both steps may have broken a fixed rule, and the grounding comes last because it
  // works on the finished body and reading list.
  auto lesson = course_metadata(job, corrected_body(job, body, review, basis), review.summary());
  lesson = ensure_course_quality(job, std::move(lesson));
  return ensure_source_grounding(job, std::move(lesson), basis.sources,
                                 basis.brief.primary_sources);
}

}  // namespace

GeneratedCourse edit_course_quality(const LessonJob& job, GeneratedCourse lesson,
                                    const AuditBasis& basis) {
  auto review = audit(job, lesson, basis);
  // The first audit is made before the loop, so max_audits = 3 allows at most two revisions, each
  // followed by a new audit.
  for (int audits = 1; !review.passes() && audits < max_audits; ++audits) {
    lesson = revise(job, lesson.markdown, review, basis);
    review = audit(job, lesson, basis);
  }

  // Needed even after a good review: a lesson that passes its first audit has not been through
  // revise, and so not through the gate in this function.
  const auto finding = validate_generated_course_for(lesson, job.budget);
  if (review.passes()) {
    if (finding) throw GenError::review_failed(*finding);
    return lesson;
  }
  if (finding || review.scores.lowest() < lowest_tolerated_score) {
    throw GenError::review_failed(
        fmt::format("{} failed its final editorial audit: {}", job.context, review.summary()));
  }
  job.report("editor's remaining notes are attached to the lesson rather than blocking it: " +
             review.summary());
  lesson.review_notes = review.notes();
  return lesson;
}

}  // namespace reva::generator
