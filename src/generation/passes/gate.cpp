/*
 * Checks a lesson and has it repaired until the fixed rules hold or the corrections run out. The
 * body is settled first, because the metadata is made from it. Each finding names one broken rule,
 * and its wording selects the repair.
 */
#include "generation/passes/gate.hpp"

#include "generation/lesson/checks.hpp"
#include "generation/lesson/sections.hpp"
#include "generation/passes/metadata.hpp"
#include "generation/passes/repairs.hpp"
#include "generation/prose/tells.hpp"

namespace reva::generator {
namespace {

constexpr int max_corrections = 2;

std::string repaired_body(const LessonJob& job, const GeneratedCourse& lesson,
                          std::string_view finding) {
  // These phrases must match the wording of validate_course_body. The first match wins, and a
  // finding that matches none goes to the general correction, which is given the finding itself.
  if (finding.contains("too thin")) return expand_course_body(job, lesson.title, lesson.markdown);
  if (finding.contains("too long")) return condense_course_body(job, lesson.markdown);
  if (finding.contains("without a reading hint")) return write_section_hints(job, lesson.markdown);
  if (finding.contains(prose::objection_opening)) return clean_course_prose(job, lesson.markdown);
  return correct_course_body(job, lesson.markdown, finding);
}

GenError gave_up(const LessonJob& job, std::string_view checked, std::string_view finding) {
  return GenError::review_failed(
      fmt::format("{} failed {} validation after {} same-provider corrections: {}", job.context,
                  checked, max_corrections, finding));
}

}  // namespace

GeneratedCourse ensure_course_quality(const LessonJob& job, GeneratedCourse lesson) {
  lesson.markdown = normalize_course_headings(lesson.markdown);
  for (int made = 0; const auto finding = validate_course_body(lesson.markdown, job.budget);
       ++made) {
    // The check comes before this count, so the result of the second repair is still examined.
    // Only a third finding throws.
    if (made == max_corrections) throw gave_up(job, "body", *finding);
    job.report("is correcting lesson prose: " + *finding);
    // A rewrite may bring back headings of the wrong level or case, which the exact match of the
    // section checks would refuse.
    lesson.markdown = normalize_course_headings(repaired_body(job, lesson, *finding));
  }
  // Starts a new count, so corrections of the body use up none of these.
  for (int made = 0; const auto finding = validate_course_metadata(lesson); ++made) {
    if (made == max_corrections) throw gave_up(job, "assessment", *finding);
    job.report("is correcting lesson assessment: " + *finding);
    lesson = course_metadata(job, std::move(lesson.markdown), *finding);
  }
  return lesson;
}

}  // namespace reva::generator
