/*
 * Writes the take's `index.html` and the narration and caption markup that goes into it.
 * `write_index` works out the plan with its changes, times it, has `layers` render the audio and
 * the captions when asked, and puts the result into the page. `layers` picks a size and a row
 * count by the length of each line, and `caption_lines` chooses where the rows break. The timing
 * follows the changed plan, while the caption words come from the script of the unchanged
 * `inputs.plan`.
 */
#include "video/frames/root.hpp"

#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include <fmt/core.h>

#include "base/crypto.hpp"
#include "base/error.hpp"
#include "base/files.hpp"
#include "base/text.hpp"
#include "base/unicode.hpp"
#include "video/frames/pages.hpp"

namespace reva::video::frames {

namespace {

const std::unordered_set<std::string>& short_words() {
  static const std::unordered_set<std::string> words{
      "a",     "an",   "the",   "of",   "to",   "in",   "on",  "at",   "by",    "for",
      "and",   "or",   "but",   "nor",  "with", "from", "as",  "that", "which", "who",
      "whose", "its",  "their", "your", "our",  "his",  "her", "my",   "this",  "these",
      "those", "what", "where", "when", "how",  "if",   "so",  "not",  "no",    "is",
      "are",   "was",  "i",     "you",  "we",   "they", "it",  "than"};
  return words;
}

// Only the end is stripped: `the)` becomes `the`, while `(the` keeps its bracket and matches no
// short word.
std::string bare(std::string_view word) {
  auto characters = unicode::decode(word);
  while (!characters.empty() && !unicode::is_alphanumeric(characters.back())) characters.pop_back();
  return text::lower(unicode::encode(characters));
}

}  // namespace

// Places the breaks greedily from left to right, each at the word end that costs least: its
// distance in characters from an even share, less 10 after punctuation, plus 12 after a short
// word. For "We go home. Then we sleep" in 2 rows the ends are 2, 5, 11, 16, 19 and 25 and the
// target is 12.5, so `home.` costs 1.5 - 10 = -8.5 and wins. No words give one empty row.
std::vector<std::string> caption_lines(const std::vector<std::string>& words, std::size_t rows) {
  rows = std::min(rows, words.size());
  if (rows <= 1) return {text::join(words, " ")};
  std::vector<double> ends;
  double at = 0;
  for (std::size_t k = 0; k < words.size(); ++k) {
    at += static_cast<double>(text::char_count(words[k])) + (k > 0 ? 1 : 0);
    ends.push_back(at);
  }
  const double total = ends.back();
  std::vector<std::size_t> breaks;
  std::size_t next = 0;
  for (std::size_t r = 1; r < rows; ++r) {
    const double target = static_cast<double>(r) * total / static_cast<double>(rows);
    std::size_t best = next;
    double best_cost = INFINITY;
    // The bound leaves a word for every row still to come, so that no row is empty: with 6 words
    // in 3 rows, the first break falls at index 3 at the latest.
    for (std::size_t k = next; k + rows - r <= words.size() - 1; ++k) {
      double cost = std::fabs(ends[k] - target);
      if (!words[k].empty() &&
          std::string_view("!?,.:;").find(words[k].back()) != std::string_view::npos) {
        cost -= 10;
      } else if (short_words().contains(bare(words[k]))) {
        cost += 12;
      }
      if (cost < best_cost) {
        best_cost = cost;
        best = k;
      }
    }
    breaks.push_back(best);
    next = best + 1;
  }
  std::vector<std::string> out;
  std::size_t from = 0;
  for (const auto end : breaks) {
    out.push_back(
        text::join(std::vector<std::string>(words.begin() + from, words.begin() + end + 1), " "));
    from = end + 1;
  }
  out.push_back(text::join(std::vector<std::string>(words.begin() + from, words.end()), " "));
  return out;
}

std::string layers(const script::VideoScript& script, const std::vector<FrameTime>& times,
                   double seconds) {
  std::string out = fmt::format(
      R"(  <audio id="narration" src="audio/narration.wav" data-start="0" data-duration="{}" data-track-index="2" data-volume="1"></audio>)"
      "\n",
      secs(seconds));
  std::unordered_map<std::string, LineTime> lines;
  for (const auto& frame : times) {
    for (const auto& line : frame.lines) lines[line.id] = line;
  }
  // `n` counts the skipped lines too, so a caption's id keeps its script position: the third line
  // is `cap-03` even when the second has no words.
  for (std::size_t n = 1; n <= script.lines.size(); ++n) {
    const auto& line = script.lines[n - 1];
    const auto found = lines.find(line.id);
    if (found == lines.end()) continue;
    std::vector<std::string> words;
    for (const auto word : text::words(line.spoken)) words.emplace_back(word);
    if (words.empty()) continue;
    const auto length = text::char_count(text::join(words, " "));
    std::string size = "m";
    std::size_t rows = 1;
    if (length > 150) {
      size = "xs";
      // Rounds up at 88 characters a row: 176 gives 2 rows, 177 gives 3.
      rows = std::max<std::size_t>((length + 87) / 88, 2);
    } else if (length > 100) {
      size = "s";
      rows = 2;
    } else if (length > 56) {
      rows = 2;
    }
    rows = std::min(rows, words.size());
    std::vector<std::string> escaped;
    // Each row is escaped before the join, so that the break tags between rows stay markup.
    for (const auto& row : caption_lines(words, rows)) escaped.push_back(esc(row));
    out += fmt::format(
        R"(  <div id="cap-{}" class="clip caption-line vf-cap-{}" data-start="{}" data-duration="{}" data-track-index="3" data-layout-allow-caption-zone><span>{}</span></div>)"
        "\n",
        fmt::format("{:02}", n), size, secs(found->second.cue),
        secs(found->second.end - found->second.cue), text::join(escaped, "<br>"));
  }
  return std::string(text::trim_end(out));
}

std::string words_of(const script::VideoScript& script) {
  return crypto::sha256_hex(json::write(script));
}

void write_index(const SketchInputs& inputs, bool with_layers) {
  const auto plan = effective(inputs.plan, inputs.changes);
  const auto times = timing(plan, inputs.manifest);
  std::error_code ignored;
  // The poster goes before the page is built, so it stays gone even if a later step throws.
  fs::remove(inputs.take / "project" / "poster.png", ignored);
  const auto layer_text =
      with_layers ? layers(inputs.plan.script, times, composition_seconds(times)) : std::string{};
  const auto templates = Templates::load(inputs.kit.dir);
  const auto page = index_html(templates, {plan, inputs.lesson, times}, layer_text);
  try {
    files::write_whole(inputs.take / "project" / "index.html", page);
  } catch (const std::exception& error) {
    throw Refusal(std::string(error.what()));
  }
}

}  // namespace reva::video::frames
