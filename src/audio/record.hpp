#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/describe.hpp>

#include "base/files.hpp"
#include "domain/enrollment/configuration.hpp"
#include "storage/sqlite.hpp"

/// The two-host dialogue of a study session: what was written, where it was voiced, how far it
/// has come. Every operation runs on the caller's connection and takes no lock of its own.
namespace reva::audio {

/// One spoken turn. `file` is the voiced segment's full path, filled in as the record is read.
struct ScriptLine {
  std::string speaker;
  std::string text;
  std::optional<std::string> file;

  bool operator==(const ScriptLine&) const = default;
  static constexpr json::Rules json_rules{.defaulted = "file"};
};
BOOST_DESCRIBE_STRUCT(ScriptLine, (), (speaker, text, file))

/// The record as the interface reads it. `speak` says that the interface reads the lines aloud
/// itself instead of playing segments; `class_engine` is the engine the class voices with now,
/// which writing the audio again uses when it is not the record's.
struct LessonAudio {
  std::string session_id;
  std::string status;
  std::string engine;
  std::string teacher_voice;
  std::string student_voice;
  std::vector<ScriptLine> lines;
  std::optional<std::string> error;
  std::string updated_at;
  bool speak = false;
  std::string class_engine;
};
BOOST_DESCRIBE_STRUCT(LessonAudio, (),
                      (session_id, status, engine, teacher_voice, student_voice, lines, error,
                       updated_at, speak, class_engine))

using domain::enrollment::AudioPreference;

/// Starts the record afresh as "writing", keeping only when it was first begun, and counts the
/// run until the record is finished.
void begin(Connection& db, std::string_view session_id, std::string_view engine,
           std::string_view teacher_voice, std::string_view student_voice);
void set_lines(Connection& db, std::string_view session_id, const std::vector<ScriptLine>& lines,
               std::string_view status);
/// "failed" with an error, "ready" without one. The lines stay as they are.
void finish(Connection& db, std::string_view session_id, const std::optional<fs::path>& folder,
            const std::optional<std::string>& error);
std::optional<LessonAudio> lesson_audio(Connection& db, std::string_view session_id);
/// How far a record has come, and with which engine, without looking at any segment.
struct Standing {
  std::string status;
  std::string engine;
};
BOOST_DESCRIBE_STRUCT(Standing, (), (status, engine))
std::optional<Standing> standing_of(Connection& db, std::string_view session_id);

/// How many runs of a narration the desk may end before its next start no longer makes it again.
inline constexpr std::uint32_t cut_off_runs = 5;
/// At start-up, the sessions whose narration a quit or a crash cut off, for the desk to make
/// again: their records read as under way until it does. One that has been begun `cut_off_runs`
/// times may be what ends the desk, and is failed instead, keeping its lines, in words that say so.
std::vector<std::string> take_up_interrupted(Connection& db);
/// The same of the records that a restored profile brought in half done: they were taken while
/// another run narrated them, and nothing here goes on with them.
std::size_t fail_imported(Connection& db);
/// Points the voiced records that a restored profile brought in at this desk's own segment
/// folders: the archive carries the records alone, and names the folders of the desk that voiced
/// them.
void adopt_imported(Connection& db, const fs::path& data_dir);

/// "seg_000.wav" for the first line; four digits from the thousandth on.
std::string segment_name(std::size_t index);
/// Nothing when every line has its segment in the folder.
std::optional<std::string> check_segments(const std::vector<ScriptLine>& lines,
                                          const fs::path& folder);
fs::path audio_dir(const fs::path& data_dir, std::string_view session_id);
/// Whether a text can name one folder or file: not empty, not too long for one with a suffix, no
/// separator, not "." or "..".
bool is_plain_name(std::string_view name);

/// A path as text, with bytes that are not UTF-8 replaced.
std::string path_text(const fs::path& path);

/// The current UTC time, to the second.
std::string now();

/// The class's choice, or the default (off, no engine) when it has none or it cannot be read.
AudioPreference preference_for(Connection& db, std::string_view course_id);
/// The engine that voices a class's lessons: "system" when it chose none.
std::string engine_for(const AudioPreference& preference);

}  // namespace reva::audio
