/*
 * Proves that restored rows can be read by running the desk's own readers over them and discarding
 * the results. `read_settings` walks the raw config rows and refuses or deletes, while `read_back`
 * goes from single records to the lists built over many of them. Both report failure by throwing
 * `Refusal`, so the caller has to hold a transaction open: rolling it back is what makes "nothing
 * was changed" true.
 */
#include "portability/read_back.hpp"

#include <exception>

#include "agents/configuration.hpp"
#include "agents/store/policy.hpp"
#include "base/error.hpp"
#include "base/text.hpp"
#include "classroom/views/active_sessions.hpp"
#include "classroom/views/programs.hpp"
#include "custom/store.hpp"
#include "domain/classes/paths.hpp"
#include "domain/classes/settings.hpp"
#include "domain/enrollment/drafts.hpp"
#include "domain/sessions/session.hpp"
#include "storage/config.hpp"

namespace reva::domain::portability {
namespace {

/// Runs one reading of the desk's; what it throws becomes the refusal of the archive.
template <class Step>
void reads(std::string_view what, std::string_view row, const Step& step) {
  try {
    step();
  } catch (const std::exception& failure) {
    throw Refusal(
        "this archive would leave the desk unable to read {} ({}): {}; nothing was changed", what,
        text::quoted(row), text::quoted(failure.what()));
  }
}

void read_each(Connection& db, std::string_view what, std::string_view ids,
               const std::function<void(const std::string&)>& step) {
  for (const auto& id : db.all<std::string>(ids)) reads(what, id, [&] { step(id); });
}

}  // namespace

void read_settings(Connection& db) {
  using Stored = std::tuple<std::string, std::optional<std::string>>;
  // A value stored as anything but text comes back as NULL, so an integer 5 is refused below
  // instead of passing as "5".
  const auto settings = db.all<Stored>(
      "SELECT key, CASE typeof(value) WHEN 'text' THEN value END FROM config ORDER BY key");
  for (const auto& [key, value] : settings) {
    const auto* declared = db::declared_setting(key);
    if (declared == nullptr) {
      throw Refusal(
          "this archive holds a setting this desk does not know in config: {}; nothing was "
          "changed",
          text::quoted(key));
    }
    // Tested before the value is checked, so a desk's own setting is dropped even when its value
    // would not hold.
    if (declared->archived() == db::Archived::DeskOwn) {
      db::remove_config(db, key);
    } else if (!value || !declared->holds(*value)) {
      throw Refusal(
          "this archive holds a value this desk does not take in config ({}): {}; nothing was "
          "changed",
          text::quoted(key), value ? text::quoted(*value) : "a value that is not text");
    }
  }
}

void read_back(Connection& db, Instant now) {
  reads("the tutor's settings", "config", [&] { agents::store::policy(db); });
  for (const auto runner : agents::all_runners()) {
    reads("the runner settings", agents::id(runner),
          [&] { agents::configuration::read(db, runner); });
  }
  read_each(db, "the class", "SELECT course_id FROM classes ORDER BY course_id",
            [&](const std::string& course) {
              classes::current_configuration(db, course);
              classes::current_path(db, course);
            });
  read_each(db, "the enrolment", "SELECT id FROM enrollment_drafts ORDER BY id",
            [&](const std::string& id) { enrollment::read_draft(db, id); });
  // Finished lessons are not read here, so one that no longer reads does not stop the import.
  read_each(db, "the lesson", "SELECT id FROM study_sessions WHERE finished_at IS NULL ORDER BY id",
            [&](const std::string& id) { sessions::get(db, id); });
  read_each(db, "your own class", "SELECT id FROM custom_courses ORDER BY id",
            [&](const std::string& id) { custom::check_tutor(custom::get(db, id).brief); });
  // The day is the local one: 23:30 UTC on a desk two hours ahead already counts as tomorrow.
  const auto today = time::format_date(time::date_of(time::Zone::system().to_local(now)));
  // These readers span many rows, so a failure can name only the table. Running them last lets the
  // checks above name the exact row first.
  reads("the class list", "classroom_programs", [&] {
    custom::list(db);
    classroom::program_views(db, today);
    classroom::active_sessions(db);
  });
}

}  // namespace reva::domain::portability
