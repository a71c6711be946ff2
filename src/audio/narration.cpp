#include "audio/narration.hpp"

#include <algorithm>

#include "audio/catalog.hpp"
#include "audio/discovery.hpp"
#include "audio/record.hpp"
#include "audio/render.hpp"
#include "base/error.hpp"
#include "base/log.hpp"
#include "classroom/program_settings.hpp"
#include "domain/sessions/leases.hpp"
#include "domain/sessions/session.hpp"
#include "generation/prompts.hpp"

namespace reva::audio {
namespace {

constexpr std::chrono::seconds dialogue_timeout{300};
constexpr std::uint32_t words_a_minute = 140;
constexpr std::uint32_t words_a_turn = 40;
constexpr std::uint32_t most_turns = 120;

/// The dialogue as the tutor writes it.
struct GeneratedScript {
  std::vector<ScriptLine> lines;
};
BOOST_DESCRIBE_STRUCT(GeneratedScript, (), (lines))

/// What the first look at the session found worth narrating.
struct Lesson {
  std::string course_id;
  std::string label;
  std::string title;
  std::string markdown;
  std::uint32_t minutes = 0;
  AudioPreference preference;
};

/// A narration under way or done stands in the way of another; one done with an engine that the
/// class has since left does not when the learner asks. One cut off still reads as under way, and
/// only the start that makes it again goes on with it, while it does.
bool settled(const std::optional<Standing>& record, std::string_view engine, Asked asked) {
  const bool under_way = record && (record->status == "writing" || record->status == "rendering");
  if (asked == Asked::AfterCutOff) return !under_way;
  if (!record || record->status == "failed") return false;
  return record->status != "ready" || asked != Asked::ByLearner || record->engine == engine;
}

std::optional<Lesson> read_lesson(Connection& db, std::string_view session_id, Asked asked) {
  const auto session = domain::sessions::get(db, session_id);
  const auto& course_id = session.context.course.course_id;
  auto preference = preference_for(db, course_id);
  // A narration cut off was wanted when it began.
  if (!preference.enabled && asked == Asked::ByClass) return std::nullopt;
  if (settled(standing_of(db, session_id), engine_for(preference), asked)) return std::nullopt;

  const auto lesson = domain::sessions::lesson(db, session_id);
  if (!lesson) throw Refusal("This lesson is not prepared yet.");
  const auto markdown = lesson->content.body.find("markdown");
  if (markdown == lesson->content.body.end() || !markdown->is_string()) {
    throw Refusal("This lesson has no reading to voice.");
  }
  std::string label = course_id;
  try {
    label = classroom::program_row(db, course_id).label;
  } catch (const std::exception&) {
    // The course's own id names a class whose programme cannot be read.
  }
  return Lesson{.course_id = course_id,
                .label = std::move(label),
                .title = lesson->content.title,
                .markdown = markdown->get<std::string>(),
                .minutes = session.context.pace.session_minutes,
                .preference = std::move(preference)};
}

/// The class's voices, or else the first two installed voices of its engine. Looking for those
/// leaves what it found in `found`.
Voices choose_voices(const fs::path& data_dir, std::string_view engine,
                     const AudioPreference& preference, std::optional<Found>& found,
                     const std::stop_token& stop) {
  if (!preference.teacher_voice.empty() || !preference.student_voice.empty()) {
    return {preference.teacher_voice, preference.student_voice};
  }
  std::vector<std::string> installed;
  if (engine != "system") {
    found = discover(data_dir, stop);
    for (const auto& voice : voices()) {
      // Only the first two are ever taken.
      if (installed.size() == 2) break;
      if (voice.engine == engine && voice_installed(data_dir, *found, voice)) {
        installed.emplace_back(voice.id);
      }
    }
  }
  if (installed.empty()) return {};
  return {installed[0], installed.size() > 1 ? installed[1] : installed[0]};
}

std::vector<ScriptLine> write_dialogue(const Generator& desk_generator, const Lesson& lesson,
                                       const std::stop_token& stop) {
  const auto generator = desk_generator.scoped("narration");
  const auto size = conversation_size(lesson.minutes);
  const auto request =
      generator::prompt("listening/narration", {{"CLASS", lesson.label},
                                                {"TITLE", lesson.title},
                                                {"MINUTES", std::to_string(lesson.minutes)},
                                                {"LISTEN", std::to_string(size.listen_minutes)},
                                                {"TURNS", size.turns},
                                                {"WORDS", std::to_string(size.words)},
                                                {"LESSON", lesson.markdown}});
  const auto prompt = generator::with_pedagogy(request, lesson.course_id);
  return generator
      .run_with_fallback_for<GeneratedScript>(
          prompt, {.agent = generator.current_choice(), .timeout = dialogue_timeout, .stop = stop})
      .value.lines;
}

class Narration {
 public:
  Narration(const Desk& desk, std::string_view session_id, const std::stop_token& stop)
      : desk_(desk), session_id_(session_id), stop_(stop) {}

  void run(Asked asked) {
    const auto lesson = first_look(asked);
    if (!lesson) return;
    const auto engine = engine_for(lesson->preference);
    tell(NarrationStatus::Writing);
    const auto log = desk_.feed.begin("audio:" + session_id_, lesson->course_id);
    desk_.feed.say(fmt::format("writing the dialogue for {} ({})", lesson->title, lesson->label));
    const auto lines = write(*lesson);
    desk_.feed.say(fmt::format("{} lines written", lines.size()));
    if (engine == "system") {
      read_by_the_interface(lines);
    } else {
      voice(engine, voices_, lines);
    }
  }

 private:
  /// Reads the lesson and begins its record. What keeps that from happening is told as well as
  /// thrown, as the learner who asked is waiting for the record, and a record cut off keeps it, as
  /// nothing else would end it.
  std::optional<Lesson> first_look(Asked asked) {
    try {
      if (!is_plain_name(session_id_)) {
        throw Refusal("This session's id cannot name a folder for its audio.");
      }
      auto lesson = read_lesson(desk_.db.lock(), session_id_, asked);
      if (!lesson) return std::nullopt;
      const auto engine = engine_for(lesson->preference);
      voices_ = choose_voices(desk_.data_dir, engine, lesson->preference, found_, stop_);
      if (!begin_record(engine, asked)) return std::nullopt;
      return lesson;
    } catch (const Stopped&) {
      throw;
    } catch (const std::exception& failure) {
      if (asked == Asked::AfterCutOff) {
        log::on_failure(log::Level::Debug, "a narration cut off was not closed", [&] {
          finish(desk_.db.lock(), session_id_, std::nullopt, std::string{failure.what()});
        });
      }
      tell(NarrationStatus::Failed, failure.what());
      throw;
    }
  }

  /// The check and the start are one step, so two starts at once narrate only once.
  bool begin_record(std::string_view engine, Asked asked) {
    const auto db = desk_.db.lock();
    if (settled(standing_of(db, session_id_), engine, asked)) return false;
    begin(db, session_id_, engine, voices_.teacher, voices_.student);
    return true;
  }

  std::vector<ScriptLine> write(const Lesson& lesson) {
    std::vector<ScriptLine> lines;
    try {
      lines = write_dialogue(desk_.generator, lesson, stop_);
    } catch (const Stopped&) {
      throw;
    } catch (const std::exception& failure) {
      fail_quietly(fmt::format("the dialogue was not written: {}", failure.what()));
    }
    if (lines.empty()) fail_quietly("the tutor returned no lines");
    return lines;
  }

  /// Records a failure before any line was stored. A record that cannot take it stays as it is.
  [[noreturn]] void fail_quietly(const std::string& error) {
    try {
      finish(desk_.db.lock(), session_id_, std::nullopt, error);
    } catch (const std::exception&) {
      // The failure that matters is the one the learner reads below.
    }
    tell(NarrationStatus::Failed);
    throw Refusal(error);
  }

  void read_by_the_interface(const std::vector<ScriptLine>& lines) {
    {
      const auto db = desk_.db.lock();
      set_lines(db, session_id_, lines, "ready");
      finish(db, session_id_, std::nullopt, std::nullopt);
    }
    tell(NarrationStatus::Ready);
  }

  void voice(std::string_view engine, const Voices& voices, const std::vector<ScriptLine>& lines) {
    // The lines are stored and "rendering" is told while the engine starts on the first of them,
    // so that the disk's flush is not added to the engine's time.
    bool stored = false;
    const auto rendering = [&] {
      set_lines(desk_.db.lock(), session_id_, lines, "rendering");
      stored = true;
      tell(NarrationStatus::Rendering);
    };
    const auto folder = audio_dir(desk_.data_dir, session_id_);
    try {
      if (found_) {
        render(desk_.data_dir, *found_, engine, voices, lines, folder, desk_.feed, stop_,
               rendering);
      } else {
        render(desk_.data_dir, engine, voices, lines, folder, desk_.feed, stop_, rendering);
      }
    } catch (const Stopped&) {
      // A quit before the engine started keeps the lines, as one after it does.
      if (!stored) rendering();
      throw;
    } catch (const RenderError& failure) {
      // A voice that failed before it started still leaves the lines for the desk to read.
      if (!stored) rendering();
      const auto error =
          fmt::format("the voice failed, the desk reads the lines itself: {}", failure.what());
      finish(desk_.db.lock(), session_id_, std::nullopt, error);
      desk_.feed.say(error);
      tell(NarrationStatus::Failed);
      throw Refusal(error);
    }
    finish(desk_.db.lock(), session_id_, folder, std::nullopt);
    desk_.feed.say("audio ready");
    tell(NarrationStatus::Ready);
  }

  void tell(NarrationStatus status, std::optional<std::string> error = std::nullopt) const {
    desk_.events.emit(audio_state, {session_id_, status, std::move(error)});
  }

  const Desk& desk_;
  const std::string session_id_;
  const std::stop_token& stop_;
  Voices voices_;
  /// The engines found while choosing the voices, if that had to look for them.
  std::optional<Found> found_;
};

}  // namespace

ConversationSize conversation_size(std::uint32_t minutes) {
  const auto listen = std::clamp(minutes / 2, 8U, 40U);
  const auto words = listen * words_a_minute;
  const auto turns = std::min(words / words_a_turn, most_turns);
  // A conversation has at least 28 turns, so the lower bound cannot wrap.
  return {listen, words, fmt::format("{} to {}", std::max(turns - 10, 20U), turns + 10)};
}

void prepare_for_session(const Desk& desk, std::string_view session_id, Asked asked,
                         const std::stop_token& stop) {
  Narration{desk, session_id, stop}.run(asked);
}

}  // namespace reva::audio
