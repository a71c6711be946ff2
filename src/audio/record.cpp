/*
 * Stores the course of a session's narration in one lesson_audio row and counts its unfinished
 * runs in the config table. A run goes through begin, set_lines and finish: begin raises the
 * counter and finish removes it, so a counter still there at start-up belongs to a run that never
 * ended. take_up_interrupted reads it to choose between another try and failure. Reading goes
 * through lesson_audio, which looks on disk for each line's segment and decides from the result
 * who speaks the lines.
 */
#include "audio/record.hpp"

#include "base/json.hpp"
#include "base/log.hpp"
#include "base/text.hpp"
#include "base/time.hpp"
#include "base/unicode.hpp"
#include "domain/classes/settings.hpp"
#include "domain/sessions/session.hpp"
#include "storage/config.hpp"
#include "storage/setting_values.hpp"

namespace reva::audio {
namespace {

/// The runs of a narration under way, kept apart from its record, whose table has no place for
/// them. Of this desk's: a restore fails whatever narration its archive found under way.
const auto runs_prefix =
    db::Setting::prefix("narration_runs:", db::Archived::DeskOwn, db::values::count);
constexpr std::string_view exported_under_way =
    "the narration was still under way when its profile was exported";

// The row as lesson_audio selects it, with the lines still as JSON text and the status as the
// plain word in the table.
struct StoredAudio {
  std::string engine;
  std::string teacher_voice;
  std::string student_voice;
  std::string lines_json;
  std::optional<std::string> audio_dir;
  std::string status;
  std::optional<std::string> error;
  std::string updated_at;
};
BOOST_DESCRIBE_STRUCT(StoredAudio, (),
                      (engine, teacher_voice, student_voice, lines_json, audio_dir, status, error,
                       updated_at))

/// Fills in the segments that exist, and counts them.
std::size_t attach_segments(std::vector<ScriptLine>& lines, const fs::path& folder) {
  std::size_t found = 0;
  for (std::size_t index = 0; index < lines.size(); ++index) {
    const auto segment = folder / segment_name(index);
    // With an error code, exists reports a folder it cannot look into as false instead of
    // throwing, so such a segment counts as not there and the record can still be read.
    std::error_code unreadable;
    if (!fs::exists(segment, unreadable)) continue;
    lines[index].file = path_text(segment);
    ++found;
  }
  return found;
}

std::string runs_key(std::string_view session_id) { return runs_prefix.key(session_id); }

// A missing counter, or one that does not parse as a number, reads as zero runs.
std::uint32_t runs_of(Connection& db, std::string_view session_id) {
  return text::parse<std::uint32_t>(db::get_config(db, runs_key(session_id)).value_or(""))
      .value_or(0);
}

std::size_t fail_under_way(Connection& db, std::string_view reason) {
  const auto failed = db.run(R"sql(
      UPDATE lesson_audio SET status = 'failed', error = ?1, audio_dir = NULL, updated_at = ?2
      WHERE status IN ('writing', 'rendering'))sql",
                             reason, now());
  // The star is the GLOB wildcard, so this drops the counter of every session, not only of the
  // rows just failed.
  db.run("DELETE FROM config WHERE key GLOB ?1", runs_key("*"));
  return static_cast<std::size_t>(failed);
}

// lines_json is left out of the update, so a dialogue already written survives and speaks can hand
// it to the interface. Removing the counter gives a later request a full set of runs again.
void fail_cut_off(Connection& db, std::string_view session_id) {
  db.run(R"sql(
      UPDATE lesson_audio SET status = 'failed', error = ?2, audio_dir = NULL, updated_at = ?3
      WHERE session_id = ?1)sql",
         session_id,
         fmt::format("The desk closed while it made this narration, {} times. Write it again to "
                     "retry it.",
                     cut_off_runs),
         now());
  db::remove_config(db, runs_key(session_id));
}

/// The engine of the session's class, or nothing when the session cannot be read.
std::optional<std::string> class_engine(Connection& db, std::string_view session_id) {
  // A session that cannot be read must not hide its narration: the empty result makes lesson_audio
  // fall back to the record's own engine.
  try {
    const auto session = domain::sessions::get(db, session_id);
    return engine_for(preference_for(db, session.context.course.course_id));
  } catch (const std::exception& failure) {
    log::debug("the class of {} could not be read: {}", session_id, failure.what());
    return std::nullopt;
  }
}

// Tells whether the interface reads the lines itself. A ready record with 12 lines and 11 segments
// is read aloud, one with all 12 is played, and one with no lines gives false. A failed record is
// read aloud if its lines were written. While writing or rendering the answer is no, unless the
// engine is "system".
bool speaks(const StoredAudio& stored, const std::vector<ScriptLine>& lines, std::size_t found) {
  if (stored.engine == "system") return true;
  if (stored.status == "ready") return found < lines.size();
  return stored.status == "failed" && !lines.empty();
}

}  // namespace

void begin(Connection& db, std::string_view session_id, std::string_view engine,
           std::string_view teacher_voice, std::string_view student_voice) {
  // A power cut undoes at most this mark, and the record stays as it stood before.
  const db::Unflushed mark{db};
  // created_at is missing from the conflict branch, which is how a record begun again keeps its
  // first date.
  db.run(R"sql(
      INSERT INTO lesson_audio (session_id, engine, teacher_voice, student_voice, lines_json,
                                audio_dir, status, error, created_at, updated_at)
      VALUES (?1, ?2, ?3, ?4, '[]', NULL, 'writing', NULL, ?5, ?5)
      ON CONFLICT (session_id) DO UPDATE SET
        engine = excluded.engine, teacher_voice = excluded.teacher_voice,
        student_voice = excluded.student_voice, lines_json = '[]', audio_dir = NULL,
        status = 'writing', error = NULL, updated_at = excluded.updated_at)sql",
         session_id, engine, teacher_voice, student_voice, now());
  // Counted at the start, because a run that takes the desk down with it never reaches finish.
  // Five begins without a finish leave "5" here.
  db::set_config(db, runs_key(session_id), std::to_string(runs_of(db, session_id) + 1));
}

// Only updates: begin must have made the row, or nothing is stored.
void set_lines(Connection& db, std::string_view session_id, const std::vector<ScriptLine>& lines,
               std::string_view status) {
  db.run(
      "UPDATE lesson_audio SET lines_json = ?2, status = ?3, updated_at = ?4 WHERE session_id = ?1",
      session_id, json::write(lines), status, now());
}

// The error alone decides the status, and a missing folder or error is stored as NULL. The counter
// goes on failure too, so only runs cut off before this call add up.
void finish(Connection& db, std::string_view session_id, const std::optional<fs::path>& folder,
            const std::optional<std::string>& error) {
  const auto folder_text = folder ? std::optional<std::string>{path_text(*folder)} : std::nullopt;
  db.run(R"sql(
      UPDATE lesson_audio SET status = ?2, audio_dir = ?3, error = ?4, updated_at = ?5
      WHERE session_id = ?1)sql",
         session_id, error ? "failed" : "ready", folder_text, error, now());
  db::remove_config(db, runs_key(session_id));
}

std::optional<LessonAudio> lesson_audio(Connection& db, std::string_view session_id) {
  const auto stored = db.first<StoredAudio>(R"sql(
      SELECT engine, teacher_voice, student_voice, lines_json, audio_dir, status, error, updated_at
      FROM lesson_audio WHERE session_id = ?1)sql",
                                            session_id);
  if (!stored) return std::nullopt;

  // Lines that do not decode become an empty list, and the rest of the record is still returned.
  auto lines = json::try_read<std::vector<ScriptLine>>(stored->lines_json)
                   .value_or(std::vector<ScriptLine>{});
  const auto found = stored->audio_dir ? attach_segments(lines, *stored->audio_dir) : 0;
  // Worked out before the lines are moved into the result below, since speaks needs their number.
  const bool speak = speaks(*stored, lines, found);
  return LessonAudio{.session_id = std::string{session_id},
                     .status = stored->status,
                     .engine = stored->engine,
                     .teacher_voice = stored->teacher_voice,
                     .student_voice = stored->student_voice,
                     .lines = std::move(lines),
                     .error = stored->error,
                     .updated_at = stored->updated_at,
                     .speak = speak,
                     .class_engine = class_engine(db, session_id).value_or(stored->engine)};
}

std::optional<Standing> standing_of(Connection& db, std::string_view session_id) {
  return db.first<Standing>("SELECT status, engine FROM lesson_audio WHERE session_id = ?1",
                            session_id);
}

std::vector<std::string> take_up_interrupted(Connection& db) {
  // One transaction covers the whole pass, so the failed records and their removed counters are
  // stored together or not at all.
  Transaction write{db};
  std::vector<std::string> again;
  for (auto& session_id : db.all<std::string>(
           "SELECT session_id FROM lesson_audio WHERE status IN ('writing', 'rendering')")) {
    // With a limit of 5, a counter of 4 is made again and a counter of 5 is failed.
    if (runs_of(db, session_id) >= cut_off_runs) {
      fail_cut_off(db, session_id);
    } else {
      again.push_back(std::move(session_id));
    }
  }
  write.commit();
  return again;
}

std::size_t fail_imported(Connection& db) { return fail_under_way(db, exported_under_way); }

void adopt_imported(Connection& db, const fs::path& data_dir) {
  const auto voiced =
      db.all<std::string>("SELECT session_id FROM lesson_audio WHERE audio_dir IS NOT NULL");
  Transaction write{db};
  for (const auto& session_id : voiced) {
    // A name that cannot be a folder was voiced into none of this desk's.
    const auto folder = is_plain_name(session_id)
                            ? std::optional{path_text(audio_dir(data_dir, session_id))}
                            : std::nullopt;
    // A null folder makes attach_segments be skipped on reading, so a ready record that has lines
    // is then read aloud by the interface.
    db.run("UPDATE lesson_audio SET audio_dir = ?2 WHERE session_id = ?1", session_id, folder);
  }
  write.commit();
}

// The renderers, the checks and the reader all find a segment through this name, so the index must
// be the line's place in the dialogue.
std::string segment_name(std::size_t index) { return fmt::format("seg_{:03}.wav", index); }

std::optional<std::string> check_segments(const std::vector<ScriptLine>& lines,
                                          const fs::path& folder) {
  std::size_t missing = 0;
  for (std::size_t index = 0; index < lines.size(); ++index) {
    std::error_code unreadable;
    if (!fs::exists(folder / segment_name(index), unreadable)) ++missing;
  }
  if (missing == 0) return std::nullopt;
  return fmt::format("{} of {} lines did not render", missing, lines.size());
}

// Appending an absolute path with the slash operator replaces everything before it, so the id has
// to be a plain name; adopt_imported tests that first.
fs::path audio_dir(const fs::path& data_dir, std::string_view session_id) {
  return data_dir / "audio" / session_id;
}

bool is_plain_name(std::string_view name) {
  // A file's name holds 255 bytes at most, and the desk adds a suffix to some: ".onnx.json".
  constexpr std::size_t longest_name_bytes = 200;
  // The length is in bytes, not characters, and 200 leaves 55 for a suffix. Both kinds of slash
  // are refused on every platform.
  return !name.empty() && name.size() <= longest_name_bytes && name != "." && name != ".." &&
         name.find('/') == name.npos && name.find('\\') == name.npos &&
         name.find('\0') == name.npos;
}

std::string path_text(const fs::path& path) { return unicode::lossy(path.string()); }

std::string now() { return time::rfc3339_seconds(time::now()); }

AudioPreference preference_for(Connection& db, std::string_view course_id) {
  try {
    if (const auto configuration = domain::classes::current_configuration(db, course_id)) {
      return configuration->audio;
    }
  } catch (const std::exception& failure) {
    log::debug("the listening choice of {} could not be read: {}", course_id, failure.what());
  }
  return {};
}

// Turns the empty engine of a default preference into a name that can be stored and compared.
std::string engine_for(const AudioPreference& preference) {
  return preference.engine.empty() ? "system" : preference.engine;
}

}  // namespace reva::audio
