/*
 * Runs one lesson from research to final audit. The sources gathered first feed the writing
 * prompt, the grounding pass and the audit, while one job carries the generator, runner, budget
 * and stop token through all the steps. Each pass takes the lesson by move and returns the next
 * state of it, so their order decides what a later pass gets to see.
 */
#include "generation/pipeline.hpp"

#include "generation/passes/audit.hpp"
#include "generation/passes/gate.hpp"
#include "generation/passes/grounding.hpp"
#include "generation/passes/metadata.hpp"
#include "generation/passes/sources.hpp"
#include "generation/prompts.hpp"
#include "research/excerpt.hpp"
#include "research/material.hpp"

namespace reva::generator {
namespace {

// Built from the inside out: the task text is filled in first, then set into the request beside
// the contract, brief, sources and budget, and the result is joined with the dossier.
std::string lesson_prompt(const LessonRequest& request,
                          std::span<const research::ResearchSource> sources) {
  const auto task =
      prompt("lesson/lesson", {{"TITLE", request.title}, {"CATEGORY", request.category}});
  const auto whole =
      prompt("lesson/request", {{"CONTRACT", request.contract},
                                {"PROFILE_VERSION", request.profile.profile_version},
                                {"BRIEF", json::pretty(request.brief)},
                                {"SOURCES", research::format_source_material(sources)},
                                {"LESSON", task},
                                {"BUDGET", request.budget.prompt_line()}});
  return with_teacher(request.dossier, whole, request.course_id);
}

// Two calls: the body as prose, then the rest of the course drawn from that body. There is no
// earlier attempt to report on, so a fixed sentence takes the place of the feedback.
GeneratedCourse write_course(const LessonJob& job, std::string_view lesson_prompt) {
  return course_metadata(job, job.write(lesson_prompt, whole_body_timeout),
                         "Initial assessment; follow the exact schema.");
}

}  // namespace

GeneratedCourse generate_classroom_course(const Generator& desk_generator,
                                          const LessonRequest& request, std::stop_token stop) {
  LessonJob job{.generator = desk_generator.scoped(lesson_scope),
                .agent = request.profile.agent(),
                .context = request.profile.course_context(request.contract),
                .budget = request.budget,
                .stop = std::move(stop)};
  // Set before research begins, because that step already works through the job's generator. The
  // stop token has been moved into the job by now, so later code must read it from there.
  job.generator.owner_key = request.profile.owner_key();

  const auto& curriculum_links = request.brief.primary_sources;
  const auto gathered = research_for(job.generator, request.course_id,
                                     research::course_topic(request.title, request.category),
                                     curriculum_links, job.stop);
  // Refers into the gathered record, which therefore has to outlive the passes below.
  const auto& sources = gathered.sources;

  auto lesson = write_course(job, lesson_prompt(request, sources));
  lesson = ensure_course_quality(job, std::move(lesson));
  lesson = ensure_source_grounding(job, std::move(lesson), sources, curriculum_links);
  lesson = edit_course_quality(job, std::move(lesson), {request.brief, request.dossier, sources});
  // Added after the last pass, so the note does not depend on those passes carrying it along.
  if (sources.empty()) lesson.research_note = research_note(gathered);
  return lesson;
}

}  // namespace reva::generator
