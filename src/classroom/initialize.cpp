/*
 * Prepares the classroom's stored state: it validates the built-in catalogue, loads the published
 * courses, ensures a program for each course with the chosen tutor, and then carries the old
 * language study times over once. The order matters, because the programs are made from whatever
 * the catalogue lists by then.
 */
#include "classroom/initialize.hpp"

#include "agents/selection.hpp"
#include "custom/publish.hpp"
#include "domain/programs/program_row.hpp"
#include "storage/config.hpp"
#include "storage/setting_values.hpp"

namespace reva::classroom {
namespace {

/// Of the study times themselves, which an archive carries.
const db::Setting language_slots_copied{"migration:classroom_language_slots:v1",
                                        db::Archived::Carried, db::values::flag};

/// Languages had study times of their own before the classroom took them over.
void copy_language_slots_once(Connection& db) {
  if (db::get_config(db, language_slots_copied)) return;
  // The copied rows and the flag are committed together, so the flag is not stored without the
  // copy.
  Transaction write{db};
  db.run(R"sql(
      INSERT OR IGNORE INTO classroom_schedule_slots
        (subject_id, hour, minute, weekdays_json, enabled, created_at)
      SELECT language, hour, minute, weekdays_json, enabled, created_at
      FROM language_schedule_slots)sql");
  // Runs after the insert, because it finds each session's new slot by language, hour and minute;
  // sessions already linked are left alone.
  db.run(R"sql(
      UPDATE language_sessions SET classroom_slot_id = (
        SELECT c.id FROM language_schedule_slots old
        JOIN classroom_schedule_slots c
          ON c.subject_id = old.language AND c.hour = old.hour AND c.minute = old.minute
        WHERE old.id = language_sessions.slot_id)
      WHERE classroom_slot_id IS NULL AND slot_id IS NOT NULL)sql");
  db::set_config(db, language_slots_copied, "1");
  write.commit();
}

}  // namespace

void initialize(Connection& db) {
  catalog::validate();
  // Must precede the loop over `catalog::all()`, which sees only courses registered by then.
  domain::custom::load_published(db);
  const agents::Choice tutor = agents::Selection::load(db).chosen();

  Transaction write{db};
  for (const auto* course : catalog::all()) {
    ensure_program(db, *course, tutor.agent, tutor.model, tutor.custom_bin);
  }
  write.commit();
  copy_language_slots_once(db);
}

}  // namespace reva::classroom
