/*
 * Asks the agent in one typed call for everything in a lesson apart from its body, then joins the
 * two into a course. The schema steers what the agent returns, the struct receives it, and the
 * last step moves each part across beside the unchanged body.
 */
#include "generation/passes/metadata.hpp"

#include "generation/prompts.hpp"
#include "generation/schema.hpp"

namespace reva::generator {
namespace {

constexpr std::size_t max_hints = 3;

struct CourseMetadata {
  std::string title;
  std::vector<Resource> resources;
  std::vector<std::string> key_takeaways;
  std::vector<ExitCheck> exit_questions;
  Exercise exercise;
  // An answer that leaves out either of these lists still reads as a valid record, with that list
  // empty.
  static constexpr json::Rules json_rules{.defaulted = "resources key_takeaways"};
};
// JSON is read through this list, so a new field has to be added here, in the schema below and in
// the course that is returned.
BOOST_DESCRIBE_STRUCT(CourseMetadata, (),
                      (title, resources, key_takeaways, exit_questions, exercise))

Json course_metadata_schema() {
  const Json text = string_schema();
  const Json resource =
      object_schema({{"title", text}, {"url", text}, {"type", text}, {"why", text}});
  // The same count as minimum and maximum asks for exactly that many choices; the exit questions
  // below are pinned in the same way.
  const Json question = object_schema({{"prompt", text},
                                       {"choices", array_schema(text, choice_count, choice_count)},
                                       {"correct_answer", text},
                                       {"explanation", text},
                                       {"section", text},
                                       {"learning_objective", text}});
  // An exercise without code to start from gives null for its starter code, but it needs at least
  // one hint.
  const Json exercise =
      object_schema({{"title", text},
                     {"instructions", text},
                     {"starter_code", {{"type", Json::array({"string", "null"})}}},
                     {"deliverable", text},
                     {"hints", array_schema(text, 1, max_hints)}});
  return object_schema(
      {{"title", text},
       {"resources", array_schema(resource)},
       {"key_takeaways", array_schema(text)},
       {"exit_questions", array_schema(question, exit_question_count, exit_question_count)},
       {"exercise", exercise}});
}

}  // namespace

GeneratedCourse course_metadata(const LessonJob& job, std::string body, std::string_view feedback) {
  // The prompt borrows the body here, so the body may be moved into the course only after this
  // call.
  auto metadata = job.ask<CourseMetadata>(
      lesson_scope, course_metadata_schema(),
      prompt("lesson/metadata", {{"CONTEXT", job.context}, {"FEEDBACK", feedback}, {"BODY", body}}),
      light_work_timeout);
  return {.title = std::move(metadata.title),
          .markdown = std::move(body),
          .resources = std::move(metadata.resources),
          .key_takeaways = std::move(metadata.key_takeaways),
          .exit_questions = std::move(metadata.exit_questions),
          .exercise = std::move(metadata.exercise)};
}

}  // namespace reva::generator
