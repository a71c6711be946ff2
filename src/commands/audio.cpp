/*
 * Handles the commands for voice engines, voices, a class's audio preference and a lesson's audio.
 * Installs and removals take a turn at `state.voices_gate` and keep it until they end, while
 * status reads and previews do not enter it here. Both installs go through one helper, which
 * returns the steps its installer recorded. Preferences and lesson records are reached under the
 * database lock.
 */
#include "audio/install.hpp"
#include "audio/render.hpp"
#include "audio/status.hpp"
#include "base/error.hpp"
#include "base/lists.hpp"
#include "base/text.hpp"
#include "commands/areas.hpp"
#include "domain/classes/settings.hpp"
#include "shell/listening.hpp"
#include "storage/setup.hpp"

namespace reva::commands {
namespace {

using Steps = std::vector<pyenv::Step>;

audio::AudioStatus get_audio_status(AppState& state, std::stop_token stop) {
  return audio::status(state.data_dir, stop);
}

std::string preview_voice(AppState& state, std::stop_token stop, const std::string& engine,
                          const std::string& voice) {
  return audio::preview(state.data_dir, engine, voice, state.feed, stop);
}

/// Installs and removals wait for each other, so that none deletes what another is making.
template <class Work>
Steps install(AppState& state, const std::stop_token& stop, std::string_view what, Work work) {
  // Begun before the wait at the gate, so an install queued behind another already has its run in
  // the feed. Installing "piper" opens the run "voices:piper".
  const auto run = state.feed.begin(fmt::format("voices:{}", what), "desk");
  const auto turn = state.voices_gate.enter(stop);
  pyenv::Installer installer{state.feed, stop};
  // If the work throws, no steps are returned, and the turn at the gate is given up as the locals
  // are destroyed.
  work(installer);
  return installer.steps();
}

Steps install_audio_engine(AppState& state, std::stop_token stop, const std::string& engine) {
  return install(state, stop, engine, [&](pyenv::Installer& installer) {
    audio::install_engine(installer, state.data_dir, engine, research::Pins::built_in());
  });
}

Steps install_voice(AppState& state, std::stop_token stop, const std::string& voice) {
  return install(state, stop, voice, [&](pyenv::Installer& installer) {
    audio::install_voice(installer, state.data_dir, voice);
  });
}

void remove_audio_engine(AppState& state, std::stop_token stop, const std::string& engine) {
  // The turn needs a name: an unnamed temporary would end with this statement, before the removal
  // starts.
  const auto turn = state.voices_gate.enter(stop);
  audio::remove_engine(state.data_dir, engine);
}

void remove_voice(AppState& state, std::stop_token stop, const std::string& voice) {
  const auto turn = state.voices_gate.enter(stop);
  audio::remove_voice(state.data_dir, voice);
}

audio::AudioPreference get_class_audio(AppState& state, const std::string& course_id) {
  return audio::preference_for(state.db.lock(), course_id);
}

audio::AudioPreference set_class_audio(AppState& state, const std::string& course_id,
                                       const audio::AudioPreference& preference) {
  // An empty engine name is accepted beside the four named ones. The check comes before the lock,
  // so a refused preference writes nothing.
  if (!lists::one_of(preference.engine, {"", "system", "piper", "kokoro", "vibevoice"})) {
    throw Refusal("unknown engine {}", text::quoted(preference.engine));
  }
  // Answers with the audio part of what the settings code returns, not with the argument.
  return domain::classes::set_audio_preference(state.db.lock(), course_id, preference,
                                               AppState::today(), time::now())
      .audio;
}

std::optional<audio::LessonAudio> get_lesson_audio(AppState& state, const std::string& session_id) {
  return audio::lesson_audio(state.db.lock(), session_id);
}

/// Answers at once; the record and "audio:state" tell how the writing goes.
void write_lesson_audio(AppState& state, const std::string& session_id) {
  // The dialogue is the tutor's to write.
  db::require_set_up(state.db.lock());
  // The lock taken for the setup check ended with its statement, so this handler no longer holds
  // the database here.
  shell::narrate(state, session_id, audio::Asked::ByLearner);
}

}  // namespace

// Work on engines and voices is async because it can wait at the gate or run long; the sync
// commands read or change records, or only start the writing.
void add_audio(Table& table) {
  table.async("get_audio_status", get_audio_status);
  table.async("preview_voice", preview_voice, {"engine", "voice"});
  table.async("install_audio_engine", install_audio_engine, {"engine"});
  table.async("install_voice", install_voice, {"voice"});
  table.async("remove_audio_engine", remove_audio_engine, {"engine"});
  table.async("remove_voice", remove_voice, {"voice"});
  table.sync("get_class_audio", get_class_audio, {"courseId"});
  table.sync("set_class_audio", set_class_audio, {"courseId", "preference"});
  table.sync("get_lesson_audio", get_lesson_audio, {"sessionId"});
  table.sync("write_lesson_audio", write_lesson_audio, {"sessionId"});
}

}  // namespace reva::commands
