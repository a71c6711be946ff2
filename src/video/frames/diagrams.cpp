/*
 * Turns each diagram frame of the storyboard into one SVG named after the frame, and records the
 * outcome in `plates.json`. The first usable diagram among a frame's lines is requested as written
 * and, where `swapped` can turn it, left to right as well. One browser run draws all requests from
 * a job file and answers with a line of JSON on standard output. Only after that answer and the
 * SVG files are checked for outside addresses is one drawing kept per frame, by `plate_scale`.
 * Failures of the whole run are thrown as `Failed`; a single drawing's failure goes into its
 * plate.
 */
#include "video/frames/diagrams.hpp"

#include <algorithm>

#include <fmt/core.h>

#include "base/error.hpp"
#include "base/text.hpp"
#include "video/failed.hpp"
#include "video/frames/offline.hpp"
#include "video/frames/page_text.hpp"
#include "video/frames/sketch_check.hpp"
#include "video/tools/runner.hpp"

namespace reva::video::frames {

namespace {

// One drawing asked of the script. `id` comes back in the answer and is also the stem of the SVG
// file, so "f3-dgm" is expected as "f3-dgm.svg".
struct Request {
  std::string frame;
  std::string id;
  std::string source;
};
BOOST_DESCRIBE_STRUCT(Request, (), (frame, id, source))

struct FontEntry {
  std::string family;
  std::string file;
  std::string weight;
};
BOOST_DESCRIBE_STRUCT(FontEntry, (), (family, file, weight))

struct Job {
  std::string chrome;
  std::vector<Request> diagrams;
  std::vector<FontEntry> fonts;
  std::string mermaid;
  std::string out;
  std::string puppeteer;
};
BOOST_DESCRIBE_STRUCT(Job, (), (chrome, diagrams, fonts, mermaid, out, puppeteer))

constexpr std::string_view label = "Drawing the diagrams";

// The lines are views into `source`, which must outlive them. Serves both the diagram text and the
// tool's output, so a line ending in "\r\n" reads the same as one ending in "\n".
std::vector<std::string_view> source_lines(std::string_view source) {
  std::vector<std::string_view> out;
  for (auto line : text::split(source, "\n")) {
    if (line.ends_with('\r')) line.remove_suffix(1);
    out.push_back(line);
  }
  return out;
}

void write_plates(const fs::path& project, const PlatesFile& plates) {
  try {
    // Replaces the file as a whole, so entries of an earlier drawing don't linger.
    files::write_whole(project / "diagrams" / "plates.json", json::pretty(plates));
  } catch (const std::exception& error) {
    throw Failed(error.what());
  }
}

}  // namespace

double plate_scale(double width, double height, bool words) {
  // Written as a negated comparison so that NaN, too, gives 0.
  if (!(width > 0) || !(height > 0)) return 0;
  if (!words) return std::min(1604 / width, 588 / height);
  // Beside words the drawing gets either a wide, low area (1604 by 406) or a narrower, tall one
  // (1032 by 588), whichever shows it larger. A drawing of 1604 by 406 scales to 1 in the first
  // and about 0.64 in the second, so the result is 1.
  return std::max(std::min(1604 / width, 406 / height), std::min(1032 / width, 588 / height));
}

PlatesFile plates_file(const fs::path& project) {
  const auto bytes = files::try_read(project / "diagrams" / "plates.json");
  // A file that isn't there and one that doesn't parse look the same to the caller: no plates.
  if (!bytes) return {};
  try {
    return json::read<PlatesFile>(*bytes);
  } catch (const std::exception&) {
    return {};
  }
}

std::optional<std::string> swapped(std::string_view source) {
  auto lines = source_lines(source);
  std::size_t at = 0;
  // Front matter between two "---" lines comes before the header. Where it is never closed, `at`
  // ends one past the line count, which the check before the header is read turns into no variant.
  if (!lines.empty() && text::trim(lines[0]) == "---") {
    at = 1;
    while (at < lines.size() && text::trim(lines[at]) != "---") ++at;
    ++at;
  }
  while (at < lines.size()) {
    const auto trimmed = text::trim(lines[at]);
    // Blank lines and Mermaid's "%%" comments and directives may also stand before the header.
    if (trimmed.empty() || (trimmed.size() >= 2 && trimmed.starts_with("%%"))) {
      ++at;
      continue;
    }
    break;
  }
  if (at >= lines.size()) return std::nullopt;
  const auto header = lines[at];
  const auto trimmed = text::trim(header);
  const auto words = text::words(trimmed);
  // Other kinds of diagram, and a header without a direction, have no variant.
  if (words.size() < 2 || (words[0] != "graph" && words[0] != "flowchart")) return std::nullopt;
  auto direction = words[1];
  // The direction may carry its semicolons: "TD;" splits into "TD" and ";". A word of semicolons
  // alone leaves an empty direction, which matches none below.
  const auto semicolons = direction.substr(direction.find_last_not_of(';') + 1);
  direction = direction.substr(0, direction.size() - semicolons.size());
  std::string_view turned;
  if (direction == "TD" || direction == "TB") {
    turned = "LR";
  } else if (direction == "BT") {
    turned = "RL";
  } else {
    return std::nullopt;
  }
  const auto lead = header.substr(0, header.find_first_not_of(" \t"));
  // Everything behind the direction on the header line, found by pointer distance. This holds only
  // while `words` are views into `trimmed`.
  const auto after =
      trimmed.substr(static_cast<std::size_t>(words[1].data() + words[1].size() - trimmed.data()));
  // Only the direction changes; indentation, semicolons and statements on the same line stay. "
  // graph TD; A-->B" becomes "  graph LR; A-->B".
  const auto replaced = std::string(lead) + std::string(words[0]) + " " + std::string(turned) +
                        std::string(words[1].size() > 2 ? words[1].substr(2) : std::string_view{}) +
                        std::string(after);
  std::vector<std::string> out(lines.begin(), lines.end());
  out[at] = replaced;
  return text::join(out, "\n");
}

std::optional<fs::path> puppeteer(const tools::Toolchain& toolchain) {
  // With the entry at "node_modules/tool/dist/cli.js" the package is "node_modules/tool". Its
  // dependency lies either in its own `node_modules` or, when installed flat, right beside it.
  const auto package = toolchain.entry.parent_path().parent_path();
  for (const auto& place :
       {package / "node_modules" / "puppeteer-core", package.parent_path() / "puppeteer-core"}) {
    std::error_code error;
    if (fs::is_regular_file(place / "package.json", error)) return place;
  }
  return std::nullopt;
}

void draw_diagrams(const fs::path& project, const agents::job::StopReceiver& stop,
                   const agents::job::Sink& sink, const SketchInputs& inputs,
                   const script::Plan& plan) {
  // Reused by the later file steps; only some of them look at it.
  std::error_code error;
  fs::create_directories(project / "diagrams", error);
  if (error) throw Failed(OsError(error).what());

  std::vector<Request> requests;
  for (const auto& frame : plan.storyboard.frames) {
    if (frame.template_ != script::Template::Diagram) continue;
    for (const auto& id : frame.line_ids) {
      const auto line = std::find_if(plan.script.lines.begin(), plan.script.lines.end(),
                                     [&](const script::Line& each) { return each.id == id; });
      // A line id that the script doesn't have is passed over, as is a line whose visual is no
      // diagram or points beyond the lesson's diagrams.
      if (line == plan.script.lines.end()) continue;
      const auto index = part(line->visual.ref, "diagram");
      if (!index || *index >= inputs.lesson.diagrams.size()) continue;
      const auto& source = inputs.lesson.diagrams[*index].text;
      requests.push_back({frame.id, frame.id + "-dgm", source});
      // Both ids start with the frame's own id, which is how the answers are matched to frames
      // again. The `break` after this keeps a frame to one diagram.
      if (auto variant = swapped(source))
        requests.push_back({frame.id, frame.id + "-dgm-lr", std::move(*variant)});
      break;
    }
  }
  // No browser is started for a storyboard without diagrams, but the plates file is still written,
  // empty.
  if (requests.empty()) return write_plates(project, {});
  const auto package = puppeteer(inputs.toolchain);
  if (!package) {
    throw Failed(
        "The video tools have no puppeteer-core to draw diagrams with. Install them again in "
        "Settings, on the Voices tab.");
  }

  Job job{.chrome = inputs.toolchain.chrome.string(),
          .diagrams = requests,
          .mermaid = inputs.kit.mermaid.string(),
          .out = (project / "diagrams").string(),
          .puppeteer = package->string()};
  // Both files belong to one family and state a weight range, as CSS does for a variable font.
  for (const auto* font : {"inter-latin-wght-normal.woff2", "inter-latin-ext-wght-normal.woff2"}) {
    job.fonts.push_back({"Inter", (inputs.kit.fonts / font).string(), "100 900"});
  }
  const auto work = inputs.take / "sketch" / ".work";
  try {
    files::make_folders(work);
    files::write_whole(work / "diagrams.json", json::pretty(job));
  } catch (const std::exception& failure) {
    throw Failed(failure.what());
  }

  // A drawing is a lesson's content too: its browser holds to the frames' rules.
  auto spec = [&] {
    // Turns whatever is thrown while the run is set up into `Failed`, the one exception callers
    // are promised.
    try {
      return tools::browsing_run(
          inputs.toolchain, std::string(label),
          {(inputs.kit.dir / "diagrams.mjs").string(), (work / "diagrams.json").string()}, project);
    } catch (const std::exception& failure) {
      throw Failed(failure.what());
    }
  }();
  spec.overall = run::Seconds{180};
  spec.silence = run::Seconds{120};
  // The answer is read from standard output, so that is kept for parsing rather than shown.
  spec.keep_stdout = 65536;
  spec.show_stdout = false;
  auto result = run::run(spec, stop, sink);
  // Done before the result is looked at, so the job file goes on failure and stop as well. An
  // error here is ignored.
  fs::remove_all(work, error);
  if (auto* refusal = std::get_if<std::string>(&result)) throw Failed(*refusal);
  const auto& ran = std::get<run::ToolRun>(result);
  // Checked before the output is parsed: a stopped run's output is not taken as an answer.
  if (ran.stopped) throw Failed(ran.failure(label), Failed::settling(ran.stopped));

  std::optional<Json> answer;
  const auto lines = source_lines(ran.stdout_text);
  // Read from the end, so the last line that is JSON counts and log lines around it are passed
  // over.
  for (auto line = lines.rbegin(); line != lines.rend() && !answer; ++line) {
    const auto trimmed = text::trim(*line);
    if (trimmed.empty()) continue;
    // With exceptions turned off, text that isn't JSON gives a discarded value instead of a throw.
    auto value = Json::parse(trimmed.begin(), trimmed.end(), nullptr, false);
    if (!value.is_discarded()) answer = std::move(value);
  }
  if (!answer) throw Failed(ran.failure(label));
  // The object test must come first, since `value` throws on anything else. An answer without "ok"
  // compares null with true and counts as failed.
  if (!answer->is_object() || answer->value("ok", Json()) != Json(true)) {
    const auto reason =
        answer->is_object() && answer->contains("error") && (*answer)["error"].is_string()
            ? (*answer)["error"].get<std::string>()
            : std::string("the drawing gave no reason");
    throw Failed("The diagrams couldn't be drawn: " + reason);
  }
  std::vector<std::string> blocked;
  if (const auto found = answer->find("blocked"); found != answer->end() && found->is_array()) {
    for (const auto& url : *found) {
      if (url.is_string()) blocked.push_back(url.get<std::string>());
    }
  }
  // What a drawing names is fetched only once a frame shows it, after the drawing is done.
  for (const auto& entry : fs::directory_iterator{project / "diagrams", error}) {
    // Looks at every SVG in the folder, before any of them is renamed to its final name.
    if (entry.path().extension() != ".svg") continue;
    if (const auto bytes = files::try_read(entry.path())) {
      for (auto& url : remote_references(*bytes)) blocked.push_back(std::move(url));
    }
  }
  if (!blocked.empty()) {
    throw Failed::lasting("Drawing a diagram tried to fetch " + text::join(blocked, ", ") +
                          ", which Vellacord refuses: a video is made offline.");
  }

  // Both maps are keyed by frame id: `written` has the drawings as written, `turned` the
  // left-to-right ones.
  std::map<std::string, Drawn> written;
  std::map<std::string, Drawn> turned;
  if (const auto found = answer->find("diagrams"); found != answer->end() && found->is_array()) {
    for (const auto& element : *found) {
      if (!element.is_object() || !element.contains("id") || !element["id"].is_string()) continue;
      const auto id = element["id"].get<std::string>();
      const bool left_right = id.ends_with("-dgm-lr");
      if (!left_right && !id.ends_with("-dgm")) continue;
      // Cuts the suffix, 7 or 4 characters long: "f3-dgm-lr" and "f3-dgm" both give "f3".
      const auto frame = id.substr(0, id.size() - (left_right ? 7 : 4));
      Drawn drawn;
      try {
        // `Drawn` has no `id` field, so it is taken out of a copy before reading. One unreadable
        // element fails only its own drawing.
        auto copy = element;
        copy.erase("id");
        drawn = json::read<Drawn>(copy.dump());
      } catch (const std::exception&) {
        drawn = Drawn::failed("the drawing's answer can't be read");
      }
      // A drawing without a positive size can't be scaled, so it is a failure even where the
      // script says it is ok.
      if (drawn.ok && (!(drawn.width > 0) || !(drawn.height > 0)))
        drawn = Drawn::failed("mermaid drew nothing");
      // Set last, because both failure paths above replace the whole `Drawn`.
      drawn.swapped = left_right;
      (left_right ? turned : written)[frame] = drawn;
    }
  }

  PlatesFile plates;
  for (const auto& frame : plan.storyboard.frames) {
    const auto m = written.find(frame.id);
    const auto l = turned.find(frame.id);
    // A frame for which nothing came back, such as one without a diagram, gets no plate.
    if (m == written.end() && l == turned.end()) continue;
    Drawn taken;
    bool left_right = false;
    if (m == written.end()) {
      left_right = l->second.ok;
      taken = l->second.ok ? l->second : Drawn::failed("mermaid gave no answer for it");
    } else if (l == turned.end() || !l->second.ok) {
      // Without a usable turned drawing the written one is taken even if it failed, which keeps
      // its own error for the plate.
      taken = m->second;
    } else if (!m->second.ok) {
      taken = l->second;
      left_right = true;
    } else {
      const bool words = shows_words(plan, frame);
      // The turned drawing wins only where the written one shows below 0.8 and turning enlarges
      // it. Without words, 400 by 1176 shows at 0.5 and its turn of 1176 by 400 at about 1.36, so
      // the turn is taken.
      const double as_written = plate_scale(m->second.width, m->second.height, words);
      left_right =
          as_written < 0.8 && plate_scale(l->second.width, l->second.height, words) > as_written;
      taken = left_right ? l->second : m->second;
    }
    const auto folder = project / "diagrams";
    // Drops the drawing not chosen. It may not exist, so the error is ignored, and the rename
    // below sets `error` afresh.
    fs::remove(folder / (frame.id + (left_right ? "-dgm.svg" : "-dgm-lr.svg")), error);
    if (taken.ok) {
      fs::rename(folder / (frame.id + (left_right ? "-dgm-lr.svg" : "-dgm.svg")),
                 folder / (frame.id + ".svg"), error);
      // The script reported a drawing, but its file couldn't be put in place, so the plate must
      // not say ok.
      if (error) taken = Drawn::failed("mermaid drew nothing");
    }
    plates[frame.id] = taken;
  }
  write_plates(project, plates);
}

}  // namespace reva::video::frames
