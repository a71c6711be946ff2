/*
 * Serves the commands on the learner's own classes and their practice banks. A handler takes the
 * database lock, lets a store or bank function do the work under it, and answers with the
 * resulting view. Deleting, reviewing, publishing, importing and changing a bank are followed by
 * custom::tell, which is not reached when the store throws. Whether the builder is busy with a
 * class comes from state.builder_jobs and is filled into the view afterwards. A class leaves as a
 * file through export and returns through import, where its text is read before the store is
 * called.
 */
#include "commands/custom.hpp"

#include <fmt/core.h>

#include "base/files.hpp"
#include "base/text.hpp"
#include "base/unicode.hpp"
#include "builder/drafting.hpp"
#include "commands/areas.hpp"
#include "commands/builder.hpp"
#include "commands/export_folders.hpp"
#include "custom/class_file.hpp"
#include "custom/publish.hpp"
#include "custom/review.hpp"
#include "custom/sources.hpp"
#include "custom/validate.hpp"
#include "shell/state.hpp"

namespace reva::commands {
namespace custom {

std::string class_file_stem(std::string_view label, std::string_view id) {
  if (auto stem = lesson_export::file_name(label); !stem.empty()) return stem;
  // The id is stored text as well, which a restored profile could have made a path of.
  const auto slugged = lesson_export::slug(id);
  return slugged.empty() ? "class" : slugged;
}

namespace {

using domain::custom::ClassFile;

/// A class file is an object, or the same four values as an array in their order.
ClassFile class_file_of(std::string_view text) {
  // Parsed here to learn the kind of the root. An object is handed on as text to the typed reader,
  // while an array is taken apart below by position: 0 format, 1 export time, 2 brief, 3 draft.
  const json::Node root = json::Node::parse(text);
  if (!root.as<json::Node::Array>()) return json::read<ClassFile>(text);
  try {
    const auto& values = json::reading::items(root, 4);
    return {.format = json::read_node<std::string>(values[0]),
            .exported_at = json::read_node<std::string>(values[1]),
            .brief = json::read_node<domain::custom::CourseBrief>(values[2]),
            .draft = json::read_node<domain::custom::CourseDraft>(values[3])};
  } catch (const json::Mismatch& mismatch) {
    // The nodes were read one by one, away from the text, so the mismatch is tied to the text
    // again before it leaves.
    throw mismatch.located_in(text);
  }
}

}  // namespace

ClassFile read_class_file(std::string_view text) {
  // Checked before parsing, so an oversized file costs no parse. Exactly 4,000,000 bytes still
  // pass; one more is refused.
  if (text.size() > max_class_file_bytes) throw Refusal("that file is too large to be a class");
  try {
    return class_file_of(text);
  } catch (const json::Error& error) {
    // JSON errors of either file form become a Refusal here and keep their own explanation.
    throw Refusal("not a class file: {}", error.what());
  }
}

}  // namespace custom

namespace {

namespace store = domain::custom;
using custom::PracticeReply;
using store::CustomCourseView;

std::vector<store::CustomCourseSummary> list_custom_courses(AppState& state) {
  auto db = state.db.lock();
  auto lines = store::list(db);
  // The lock is held for the whole loop, because job_class needs the database for each line.
  for (auto& line : lines)
    line.working = state.builder_jobs.working(custom::job_class(db, line.id));
  return lines;
}

CustomCourseView get_custom_course(AppState& state, const std::string& id) {
  auto view = store::get(state.db.lock(), id);
  // The view already carries both parts of the job's key, so no second lookup is needed. The
  // creation time tells this class from a later one under the same id.
  const class_builder::JobClass on{view.id, view.created_at};
  view.working = state.builder_jobs.working(on);
  view.working_at = state.builder_jobs.working_at(on);
  return view;
}

CustomCourseView create_custom_course(AppState& state, const store::CourseBrief& brief,
                                      const std::string& origin) {
  return store::create(state.db.lock(), brief, origin);
}

CustomCourseView save_custom_course_brief(AppState& state, const std::string& id,
                                          const store::CourseBrief& brief) {
  return store::save_brief(state.db.lock(), id, brief);
}

CustomCourseView save_custom_course_draft(AppState& state, const std::string& id,
                                          const store::CourseDraft& draft) {
  return store::save_draft(state.db.lock(), id, draft);
}

/// The class's tutor work ends with it: its job is stopped, and nothing of it lands in a class
/// that is later made under the same id.
void delete_custom_course_draft(AppState& state, const std::string& id) {
  // The key is taken before the delete, while the class can still be looked up, and the job is
  // detached under the same lock. The lambda's end releases that lock and hands out the job, or
  // nothing if there was none.
  auto job = [&] {
    auto db = state.db.lock();
    const auto on = custom::job_class(db, id);
    store::delete_draft(db, id);
    return state.builder_jobs.end_with_class(on);
  }();
  // Outside the locks, since stopping the job ends the tutor's program.
  if (job) job->request_stop();
  custom::tell(state);
}

CustomCourseView accept_custom_course_source(AppState& state, const std::string& id,
                                             const std::string& url, bool accepted) {
  auto view = store::accept_source(state.db.lock(), id, url, accepted);
  custom::tell(state);
  return view;
}

CustomCourseView resolve_custom_course_finding(AppState& state, const std::string& id,
                                               std::size_t index, const std::string& status,
                                               const std::string& note) {
  auto view = store::resolve_finding(state.db.lock(), id, index, status, note);
  custom::tell(state);
  return view;
}

CustomCourseView void_custom_question(AppState& state, const std::string& id,
                                      const std::string& question_id, const std::string& reason) {
  auto view = store::void_question(state.db.lock(), id, question_id, reason);
  // The label comes from the returned view, so the message needs no further database access.
  state.feed.say(
      fmt::format("class builder: a key in {} was disputed ({}); the question is set aside",
                  view.draft.label, question_id));
  custom::tell(state);
  return view;
}

CustomCourseView mark_custom_course_read(AppState& state, const std::string& id, bool read) {
  auto view = store::mark_read(state.db.lock(), id, read);
  custom::tell(state);
  return view;
}

// The version in the message is the one in the view that the store returns after publishing. If
// publishing throws, nothing is announced.
CustomCourseView publish_custom_course(AppState& state, const std::string& id) {
  auto view = store::publish(state.db.lock(), id);
  state.feed.say(fmt::format("class builder: published {} v{}", view.draft.label, view.version));
  custom::tell(state);
  return view;
}

/// "classes" in the export folder, or in the data folder's when that cannot be made.
fs::path class_folder(const AppState& state) {
  fs::path folder = portability::export_directory(state) / "classes";
  try {
    files::make_private_folder(folder);
  } catch (const OsError&) {
    // Reached when the first folder cannot be made, even if the export directory itself exists.
    folder = state.data_dir / "exports" / "classes";
    // A failure here shows when the file is written.
    try {
      files::make_private_folder(folder);
    } catch (const OsError&) {
    }
  }
  return folder;
}

custom::ClassExport export_custom_course(AppState& state, const std::string& id) {
  // The record is copied out under the lock, which ends with this statement, so the slower disk
  // work below does not hold up the database.
  const auto file = store::export_class(state.db.lock(), id);
  const std::string stem = custom::class_file_stem(file.draft.label, id);
  const auto extension = store::class_file_extension;
  const fs::path written = files::write_new(class_folder(state) / (stem + std::string{extension}),
                                            json::pretty(file), extension, files::owner_only);
  // Both names come from the path that write_new returned, not from the stem, so the reply names
  // the file actually written. The conversion is lossy because a path need not be valid Unicode.
  return {.path = unicode::lossy(written.string()),
          .file_name = unicode::lossy(written.filename().string())};
}

CustomCourseView import_custom_course(AppState& state, const std::string& text) {
  // Read before the lock is taken: a long parse blocks nobody, and a bad file is refused before
  // the store is touched.
  auto file = custom::read_class_file(text);
  auto view = store::import_class(state.db.lock(), std::move(file));
  custom::tell(state);
  return view;
}

PracticeReply get_practice_bank(AppState& state, const std::string& course_id) {
  auto db = state.db.lock();
  PracticeReply reply{domain::banks::view(db, course_id)};
  // Another kind of builder job on the same class leaves this false; just the "practice" job
  // writes into the bank.
  reply.working = state.builder_jobs.working(custom::job_class(db, course_id)) == "practice";
  return reply;
}

PracticeReply clear_practice_bank(AppState& state, const std::string& course_id) {
  // The reply is built from the bank's view alone, so `working`, `asked`, `added` and `dropped`
  // keep their defaults.
  PracticeReply reply{domain::banks::clear(state.db.lock(), course_id)};
  custom::tell(state);
  return reply;
}

PracticeReply void_practice_question(AppState& state, const std::string& course_id,
                                     const std::string& question_id, const std::string& reason) {
  PracticeReply reply{
      domain::banks::void_question(state.db.lock(), course_id, question_id, reason, time::now())};
  custom::tell(state);
  return reply;
}

}  // namespace

// Keys are matched to the handler's parameters by position, leaving out AppState. Swapping
// "questionId" and "reason" would still compile, since both are strings, and would hand each value
// to the wrong parameter.
void add_custom(Table& table) {
  table.constant("FEWEST_CLASS_TOPICS", domain::custom::min_topics);
  table.constant("MOST_CLASS_TOPICS", domain::custom::max_topics);
  table.constant("FEWEST_DRAFTED_TOPICS", class_builder::fewest_topics);
  table.constant("MOST_DRAFTED_TOPICS", class_builder::most_topics);
  table.sync("list_custom_courses", list_custom_courses);
  table.sync("get_custom_course", get_custom_course, {"id"});
  table.sync("create_custom_course", create_custom_course, {"brief", "origin"});
  table.sync("save_custom_course_brief", save_custom_course_brief, {"id", "brief"});
  table.sync("save_custom_course_draft", save_custom_course_draft, {"id", "draft"});
  table.sync("delete_custom_course_draft", delete_custom_course_draft, {"id"});
  table.sync("accept_custom_course_source", accept_custom_course_source, {"id", "url", "accepted"});
  table.sync("resolve_custom_course_finding", resolve_custom_course_finding,
             {"id", "index", "status", "note"});
  table.sync("void_custom_question", void_custom_question, {"id", "questionId", "reason"});
  table.sync("mark_custom_course_read", mark_custom_course_read, {"id", "read"});
  table.sync("publish_custom_course", publish_custom_course, {"id"});
  table.sync("export_custom_course", export_custom_course, {"id"});
  table.sync("import_custom_course", import_custom_course, {"text"});
  table.sync("get_practice_bank", get_practice_bank, {"courseId"});
  table.sync("clear_practice_bank", clear_practice_bank, {"courseId"});
  table.sync("void_practice_question", void_practice_question,
             {"courseId", "questionId", "reason"});
}

}  // namespace reva::commands
