/*
 * Voices a dialogue into a folder of numbered WAV segments, either by running Piper once for each
 * line or by filling in a Python script that gets the whole dialogue at once. Both forms of render
 * meet in the one that takes the engines found: it checks the voices, clears old segments and
 * hands over to render_with. Failures of the engines come out as RenderError, while a stop and the
 * caller's own exception keep their types. A preview takes the same path with a single sentence,
 * in a working folder, and is moved into place once it is done.
 */
#include "audio/render.hpp"

#include <algorithm>
#include <map>
#include <regex>

#include "audio/catalog.hpp"
#include "audio/discovery.hpp"
#include "audio/engine.hpp"
#include "audio/engine_use.hpp"
#include "base/crypto.hpp"
#include "base/embedded.hpp"
#include "base/error.hpp"
#include "base/incoming.hpp"
#include "base/json.hpp"
#include "base/text.hpp"

namespace reva::audio {
namespace {

// These names fill the MODEL slot of a script. Each belongs with one script form, and render_with
// makes the pairs.
constexpr std::string_view kokoro_repository = "hexgrad/Kokoro-82M";
constexpr std::string_view kokoro_mlx = "mlx-community/Kokoro-82M-bf16";
constexpr std::string_view vibevoice_mlx = "mlx-community/VibeVoice-Realtime-0.5B-8bit";
constexpr std::string_view vibevoice_torch = "microsoft/VibeVoice-Realtime-0.5B";
constexpr std::size_t piper_report_every = 10;
/// The working folder of a preview's render, beside the engine's finished previews.
constexpr std::string_view preview_work = ".rendering";
// A finished preview is found by its path alone, so changing this sentence leaves previews already
// made as they are.
constexpr std::string_view preview_sentence =
    "A cache is a sticky note on the fridge; the database is the filing cabinet in the basement. "
    "Deleting the note makes the next reader walk downstairs.";

fs::path previews_folder(const fs::path& data_dir) { return data_dir / "audio/preview"; }

// One entry of the plan a script receives, with the voice already chosen, so the script need not
// know about speakers.
struct PlanLine {
  std::size_t index;
  std::string text;
  std::string voice;
};
BOOST_DESCRIBE_STRUCT(PlanLine, (), (index, text, voice))

/// A failure of the caller's own work beside the engine, carried past the engine's handling.
struct Aside {
  // The struct is not a std::exception, so the handlers for that type in as_render_error and
  // render_piper let it through to render, which unpacks it.
  std::exception_ptr failure;
};

/// Any text that the system or a child gave, as the one kind of failure a render has.
template <class Step>
void as_render_error(Step step) {
  // The narrow handlers must stand before the wide one. A stop has to stay a stop and not read as
  // a failure, and a RenderError already has its final text, which should not go through the
  // report again.
  try {
    step();
  } catch (const Stopped&) {
    throw;
  } catch (const RenderError&) {
    throw;
  } catch (const std::exception& failure) {
    throw RenderError(incoming::report(failure.what()));
  }
}

// An empty voice passes, because Voices::of may still fill it from the other one. A name that is
// given becomes part of a path, so it must be plain.
void refuse_odd_voices(const Voices& voices) {
  for (const auto* voice : {&voices.teacher, &voices.student}) {
    if (!voice->empty() && !is_plain_name(*voice)) {
      throw RenderError(fmt::format("unknown voice {}", text::quoted(*voice)));
    }
  }
}

/// Leaves no segment of an earlier dialogue that an engine might not write over.
void clear_segments(const fs::path& folder) {
  // The whole name has to match, so render.py and other files stay. Any number of digits is taken,
  // since the thousandth line on has four.
  static const std::regex segment{"seg_[0-9]+\\.wav"};
  for (const auto& name : files::names_in(folder)) {
    if (std::regex_match(name, segment)) files::remove(folder / name);
  }
}

// Runs the lines in order and ends at the first failure, leaving the segments voiced so far in the
// folder.
void render_piper(const fs::path& data_dir, const FoundEngine& piper, const Voices& voices,
                  const std::vector<ScriptLine>& lines, const fs::path& folder,
                  const execution_log::Feed& feed, const std::stop_token& stop,
                  const std::function<void()>& started) {
  // Two voices speak every line between them: each is looked for once, not once a line.
  std::map<std::string, std::optional<fs::path>, std::less<>> models;
  for (std::size_t index = 0; index < lines.size(); ++index) {
    const auto& voice = voices.of(lines[index].speaker);
    if (voice.empty()) throw RenderError("no voice chosen");
    auto known = models.find(voice);
    if (known == models.end())
      known = models.emplace(voice, piper_voice_path(data_dir, voice)).first;
    const auto& model = known->second;
    if (!model) {
      throw RenderError(fmt::format("the voice {} is not downloaded", text::quoted(voice)));
    }

    const auto segment = folder / segment_name(index);
    try {
      // Only the first line carries the callback, so that it is not called again for each process.
      run_piper(piper_command(piper, *model, segment), lines[index].text, stop,
                index == 0 ? started : nullptr);
    } catch (const Stopped&) {
      throw;
    } catch (const std::exception& failure) {
      throw RenderError(
          fmt::format("line {} did not render: {}", index + 1, incoming::report(failure.what())));
    }
    // A run can end without an error and still leave no file, so the segment itself is the proof.
    if (!files::exists(segment))
      throw RenderError(fmt::format("line {} did not render", index + 1));
    // Reports every tenth line and the last: 23 lines give reports at 10, 20 and 23.
    if ((index + 1) % piper_report_every == 0 || index + 1 == lines.size()) {
      feed.say(fmt::format("voiced {} of {} lines", index + 1, lines.size()));
    }
  }
}

// The name picks the embedded form, as "mlx" picks resources/audio/mlx.py. The views must outlive
// the call, which the literals and constants used here do.
struct Script {
  std::string_view name;
  std::string_view model;
};

void render_script(const fs::path& data_dir, const FoundEngine& engine, const Script& script,
                   const Voices& voices, const std::vector<ScriptLine>& lines,
                   const fs::path& folder, const execution_log::Feed& feed,
                   const std::stop_token& stop, const std::function<void()>& started) {
  const auto file = folder / "render.py";
  as_render_error([&] {
    const auto form = embedded::file(fmt::format("resources/audio/{}.py", script.name));
    // Encoded twice: the plan becomes JSON, and that JSON becomes one Python string, which keeps
    // quotes and line breaks in the dialogue from ending the literal.
    const auto plan = python_literal(plan_json(lines, voices));
    const auto out = python_literal(path_text(folder));
    const auto model = python_literal(script.model);
    // Only the vibevoice form is given PRESETS, the folder of the voice files that require_presets
    // looks for.
    const auto source =
        script.name == "vibevoice"
            ? text::fill(form,
                         {{"PLAN", plan},
                          {"OUT", out},
                          {"PRESETS", python_literal(path_text(vibevoice_voices_dir(data_dir)))},
                          {"MODEL", model}})
            : text::fill(form, {{"PLAN", plan}, {"OUT", out}, {"MODEL", model}});
    files::write_whole(file, source);
    run_render_script(feed, script_command(engine.path, file), stop, started);
  });
  // The script runs once for all lines, so its success does not show that each was voiced.
  // Counting the files does, and a single gap fails the render.
  if (auto missing = check_segments(lines, folder)) throw RenderError(*missing);
}

// Checked ahead of the script, so a missing voice file is told by name. Empty voices are passed
// over.
void require_presets(const fs::path& data_dir, const Voices& voices) {
  for (const auto* voice : {&voices.teacher, &voices.student}) {
    if (!voice->empty() && !files::exists(vibevoice_preset(data_dir, *voice))) {
      throw RenderError(fmt::format(
          "the VibeVoice voice {} is not on this machine; install VibeVoice again to fetch the "
          "presets",
          text::quoted(*voice)));
    }
  }
}

/// Refuses an engine that the desk does not render with, before anything is made for it.
void require_rendering_engine(std::string_view engine) {
  // Tested apart from the list of engines to give the system voice its own message.
  if (engine == "system") {
    throw RenderError("the system voice is read by the interface, not rendered");
  }
  if (std::ranges::find(engines(), engine, &Engine::id) == engines().end()) {
    throw RenderError(fmt::format("unknown engine {}", text::quoted(engine)));
  }
}

/// The engine's own part of a render, into a folder made ready for it.
void render_with(const fs::path& data_dir, const Found& found, std::string_view engine,
                 const Voices& voices, const std::vector<ScriptLine>& lines, const fs::path& folder,
                 const execution_log::Feed& feed, const std::stop_token& stop,
                 const std::function<void()>& started) {
  require_rendering_engine(engine);
  if (engine == "piper") {
    if (!found.piper) throw RenderError("Piper is not on this machine.");
    render_piper(data_dir, *found.piper, voices, lines, folder, feed, stop, started);
  } else if (engine == "kokoro") {
    if (!found.kokoro) throw RenderError("Kokoro is not on this machine.");
    const bool mlx = found.kokoro->runtime == EngineRuntime::Mlx;
    render_script(data_dir, *found.kokoro,
                  mlx ? Script{"mlx", kokoro_mlx} : Script{"kokoro", kokoro_repository}, voices,
                  lines, folder, feed, stop, started);
  } else {
    // This last branch takes every listed engine that is not named above, so a new engine in
    // engines() needs a branch of its own before it.
    if (!found.vibevoice) throw RenderError("VibeVoice is not on this machine.");
    const bool mlx = found.vibevoice->runtime == EngineRuntime::Mlx;
    // The MLX script gets no presets folder, so only the other runtime needs the files.
    if (!mlx) require_presets(data_dir, voices);
    render_script(data_dir, *found.vibevoice,
                  mlx ? Script{"mlx", vibevoice_mlx} : Script{"vibevoice", vibevoice_torch}, voices,
                  lines, folder, feed, stop, started);
  }
}

}  // namespace

// Each voice stands in for the other when it is empty. With only a teacher voice, the student's
// lines use it too, and a speaker of any other name counts as the teacher. If both are empty the
// result is empty, which render_piper refuses. The reference points into this object.
const std::string& Voices::of(std::string_view speaker) const {
  if (speaker == "student" && !student.empty()) return student;
  return teacher.empty() ? student : teacher;
}

std::string plan_json(const std::vector<ScriptLine>& lines, const Voices& voices) {
  std::vector<PlanLine> plan;
  for (std::size_t index = 0; index < lines.size(); ++index) {
    plan.push_back({index, lines[index].text, voices.of(lines[index].speaker)});
  }
  return json::write(plan);
}

// Makes a double-quoted Python literal on one line, so a value cannot end the string early or
// break the line.
std::string python_literal(std::string_view value) {
  std::string literal = "\"";
  for (const char byte : value) {
    // A plain char may be signed, and then a byte such as 0xC3 would be negative and fall under
    // 0x20, so UTF-8 text would be escaped byte by byte.
    const auto code = static_cast<unsigned char>(byte);
    if (byte == '\\' || byte == '"') {
      literal += '\\';
      literal += byte;
    } else if (byte == '\n') {
      literal += "\\n";
    } else if (code < 0x20 || code == 0x7f) {
      // Python reads exactly two digits after the x, so the padding keeps a following character
      // out of the escape. A tab becomes \x09.
      literal += fmt::format("\\x{:02x}", code);
    } else {
      // Text beyond ASCII goes in as it is: the script is UTF-8, as Python reads it.
      literal += byte;
    }
  }
  return literal + '"';
}

void render(const fs::path& data_dir, std::string_view engine, const Voices& voices,
            const std::vector<ScriptLine>& lines, const fs::path& folder,
            const execution_log::Feed& feed, const std::stop_token& stop,
            const std::function<void()>& started) {
  // Refuses a bad name before the search for engines. The other form checks again, as it can be
  // called directly with engines already found.
  refuse_odd_voices(voices);
  render(data_dir, discover(data_dir, stop), engine, voices, lines, folder, feed, stop, started);
}

void render(const fs::path& data_dir, const Found& found, std::string_view engine,
            const Voices& voices, const std::vector<ScriptLine>& lines, const fs::path& folder,
            const execution_log::Feed& feed, const std::stop_token& stop,
            const std::function<void()>& started) {
  refuse_odd_voices(voices);
  // A named object, so it lasts until the render returns or throws, with the clearing of the
  // folder included.
  const Voicing voicing{data_dir, engine};
  as_render_error([&] {
    files::make_folders(folder);
    clear_segments(folder);
  });
  // Stays empty when the caller gave no callback. Otherwise it wraps the caller's exception in
  // Aside, so that a failure there is not reported as the engine's.
  std::function<void()> aside;
  if (started) {
    aside = [&started] {
      try {
        started();
      } catch (...) {
        throw Aside{std::current_exception()};
      }
    };
  }
  try {
    render_with(data_dir, found, engine, voices, lines, folder, feed, stop, aside);
  } catch (const Aside& own) {
    // The caller gets back the very exception its callback threw, with its type.
    std::rethrow_exception(own.failure);
  }
}

std::string preview(const fs::path& data_dir, std::string_view engine, std::string_view voice,
                    const execution_log::Feed& feed, const std::stop_token& stop) {
  // Only a voice the desk lists names its folders and its run.
  require_rendering_engine(engine);
  const auto listed = audio::voice(voice);
  // Both must agree: a listed voice asked for under another engine is refused too.
  if (!listed || listed->engine != engine) {
    throw Refusal("There is no voice {} of {} to hear.", text::quoted(voice), text::quoted(engine));
  }
  const auto run = feed.begin(fmt::format("voices:{}", voice), "desk");
  const auto folder = previews_folder(data_dir) / engine / voice;
  const auto file = folder / segment_name(0);
  if (files::exists(file)) return path_text(file);

  // A render that fails or is stopped half way must not leave a cut-off preview to be reused.
  // Its working folder has a name of its own, so that one left by a desk that was killed does not
  // stand in the way of every later preview of the voice.
  as_render_error([&] { files::make_folders(folder); });
  // Made in the engine's folder, next to the voice's own, which is where sweep_unfinished_previews
  // looks for leftovers.
  const files::Scratch scratch{folder.parent_path(), crypto::identifier(preview_work)};
  // Both roles get the same voice, and the single line comes out as segment 0.
  render(data_dir, engine, {std::string{voice}, std::string{voice}},
         {{"teacher", std::string{preview_sentence}, {}}}, scratch.path(), feed, stop);
  // The file takes its final name only after the render succeeded, so the check for an existing
  // preview above finds finished ones alone.
  as_render_error([&] { files::rename(scratch.path() / segment_name(0), file); });
  return path_text(file);
}

// Looks one level down, in each engine's folder, and removes only names made from the working
// prefix, so finished voices stay. A preview under way has such a folder as well, so this belongs
// where none is running.
std::size_t sweep_unfinished_previews(const fs::path& data_dir) {
  std::size_t swept = 0;
  for (const auto& engine : files::names_in(previews_folder(data_dir))) {
    swept += files::remove_named(previews_folder(data_dir) / engine, [](std::string_view name) {
      return crypto::is_identifier(name, preview_work);
    });
  }
  return swept;
}

}  // namespace reva::audio
