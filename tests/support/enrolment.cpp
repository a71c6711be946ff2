/*
 * Enrols a learner in a course, either through the domain code on an open database or through the
 * commands of a running desk. Both ways take the same steps: the test's choices are merged over
 * the offered defaults and saved as a draft, a path is recommended for that draft, and the path is
 * accepted. Each step hands on the ids and the revision that the next one has to name.
 */
#include "support/enrolment.hpp"

#include "classroom/initialize.hpp"
#include "domain/classes/accept.hpp"
#include "domain/enrollment/options.hpp"
#include "domain/languages/program.hpp"
#include "storage/setup.hpp"

namespace reva::test {
namespace {

using namespace domain;

/// An entry choice replaces the default one whole, since the routes share no keys.
Json merged(Json configuration, std::string_view choices) {
  const Json chosen = json::parse(choices);
  // A merge patch works key by key, so without this the default entry's keys would remain beside
  // those of the chosen route. Elsewhere that is wanted: a goal with only a `target_level` changes
  // that key and keeps the goal's others.
  if (chosen.contains("entry")) configuration.erase("entry");
  configuration.merge_patch(chosen);
  return configuration;
}

}  // namespace

void add_programs(Connection& db) {
  for (const auto* language : {"german", "italian"}) {
    language::ensure_program(db, language, time::study_day());
  }
  classroom::initialize(db);
}

enrollment::EnrollmentDraft save_draft(Connection& db, std::string_view course_id,
                                       std::string_view choices) {
  const auto offered = enrollment::options(course_id);
  enrollment::SaveEnrollmentDraft input{
      .course = offered.course,
      .configuration = json::from_value<enrollment::EnrollmentConfiguration>(
          merged(json::to_value(offered.default_configuration), choices))};
  // A course that already has a pending draft gets that one saved again, under the id and revision
  // just read.
  if (const auto pending = enrollment::draft_for_course(db, course_id)) {
    input.id = pending->id;
    input.expected_revision = pending->revision;
  }
  return enrollment::save_draft(db, input, time::now());
}

classes::AcceptedPath enrol(Connection& db, std::string_view course_id, std::string_view choices) {
  // A learner enrols on a desk that is set up, as its screens come only after the setup.
  db::mark_set_up(db);
  add_programs(db);
  const auto draft = save_draft(db, course_id, choices);
  const auto plan = placement::recommend(db, draft.id, draft.revision);
  return classes::accept(db, {draft.id, draft.revision, plan.id}, time::study_day(), time::now());
}

Json save_draft(Desk& desk, std::string_view course_id, std::string_view choices) {
  const Json offered = desk.call("get_enrollment_options", {{"courseId", course_id}});
  const Json pending = desk.call("get_enrollment_draft", {{"courseId", course_id}});
  const Json input = {{"id", json::at(pending, "/id")},
                      {"expected_revision", json::at(pending, "/revision")},
                      {"course", offered["course"]},
                      {"configuration", merged(offered["default_configuration"], choices)}};
  return desk.call("save_enrollment_draft", {{"input", input}});
}

// `draft` has to be the latest reply of `save_draft`, as its id and revision are sent with both
// commands.
Json accept_draft(Desk& desk, const Json& draft) {
  const Json plan = desk.call("get_path_recommendation",
                              {{"draftId", draft["id"]}, {"expectedRevision", draft["revision"]}});
  const Json input = {{"draft_id", draft["id"]},
                      {"expected_revision", draft["revision"]},
                      {"recommendation_id", plan["id"]}};
  return desk.call("accept_class_path", {{"input", input}});
}

Json enrol(Desk& desk, std::string_view course_id, std::string_view choices) {
  {
    // The block closes this second connection to the desk's file before the first command is sent.
    Connection db{Desk::database_file(), Connection::Mode::ReadWrite};
    if (!db::set_up(db)) db::mark_set_up(db);
  }
  return accept_draft(desk, save_draft(desk, course_id, choices));
}

}  // namespace reva::test
