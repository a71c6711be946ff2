/*
 * Assembles the instruction text for one agent pass from prompt files embedded in the program.
 * stage_file() lays down a fixed set of prompts, adds at most one block chosen by the pass kind,
 * then the tier's figures and the writing rules. The pass blocks are cut out of larger prompts by
 * section(), so the second-level headings in those prompts serve as lookup keys. No state is kept
 * here between calls.
 */
#include "video/skill.hpp"

#include <cmath>

#include <fmt/format.h>

#include "base/embedded.hpp"
#include "base/text.hpp"
#include "video/script/length.hpp"
#include "video/tier.hpp"

namespace reva::video::skill {
namespace {

using Kind = flow::Pass::Kind;

std::string_view text_of(std::string_view name) {
  return embedded::file(fmt::format("prompts/video/{}.md", name));
}

// The whole text when it has no second-level heading. The search needs a line break before the
// "##", so a heading on the very first line doesn't end this part.
std::string before_first_section(std::string_view text) {
  const auto at = text.find("\n## ");
  return std::string{
      text::trim_end(text.substr(0, at == std::string_view::npos ? text.size() : at))};
}

std::string trimmed_section(std::string_view text, std::string_view heading) {
  return std::string{text::trim_end(section(text, heading))};
}

// A heading that the review prompt lacks adds an empty string, not an error, so the headings named
// here must stay in step with the prompt.
std::string review_block(std::string_view heading, std::optional<std::uint32_t> lens_number) {
  const auto review = text_of("review");
  std::string block = before_first_section(review) + "\n\n" + trimmed_section(review, "Lenses") +
                      "\n" + trimmed_section(review, heading) + "\n";
  if (lens_number) {
    const auto chosen = lens(*lens_number);
    block += fmt::format("## This stage's lens\n- {}: {}\n", chosen.name, chosen.text);
  }
  return block + trimmed_section(review, "What you couldn't fix");
}

std::string corrections_block(std::string_view heading) {
  return "# Corrections\n\n" + trimmed_section(text_of("corrections"), heading);
}

std::uint64_t words_for(std::uint32_t seconds, std::size_t lines) {
  return tier::words_for(seconds, lines);
}

std::string tier_block(agents::VideoTier tier) {
  const auto& row = tier::row(tier);
  const auto* frames = "";
  switch (row.kind) {
    case agents::VideoTier::Template:
      frames =
          "Every frame is one of the seven templates, filled with the script's words. Nothing "
          "is drawn by hand.";
      break;
    case agents::VideoTier::Crafted:
      frames =
          "Frames are drawn by hand in a later stage. Name the closest of the seven templates "
          "for each, and say in its notes what makes it more than the template.";
      break;
    case agents::VideoTier::Explainer:
      frames =
          "Chapters follow the lesson's sections. Frames are drawn by hand in a later stage; "
          "name the closest of the seven templates for each.";
      break;
  }
  // Rounding gives a whole percent although the subtraction can leave a tiny binary remainder: a
  // factor of 1.05 would read as 5. For the template tier the word range comes out as 113 to 189
  // at 8 lines.
  return fmt::format(
      "# This video\n\n"
      "- {}: {} long, and never more than {}% over {} s. At most {} frames.\n"
      "- About {} to {} spoken words at {} lines; a different line count moves this, as the "
      "timing rules say.\n"
      "- {}",
      row.label, row.length_words(), std::llround((script::trim_factor - 1) * 100), row.seconds_max,
      row.frames_max, words_for(row.seconds_min, row.lines), words_for(row.seconds_max, row.lines),
      row.lines, frames);
}

}  // namespace

std::string section(std::string_view text, std::string_view heading) {
  const auto start = text.find(fmt::format("## {}\n", heading));
  if (start == std::string_view::npos) return {};
  // Searching from the heading itself lets the line break that ends it also open the next one, so
  // an empty section gives just its heading line.
  const auto next = text.find("\n## ", start);
  if (next == std::string_view::npos) return std::string{text.substr(start)};
  return std::string{text.substr(start, next + 1 - start)};
}

std::vector<Lens> lenses() {
  std::vector<Lens> found;
  const auto listed = section(text_of("review"), "Lenses");
  for (const auto line : text::lines(listed)) {
    const auto item = text::strip_prefix(line, "- ");
    // Skips the heading line, which section() keeps in its result, so that lens numbers count list
    // items only.
    if (!item) continue;
    if (const auto parts = text::split_once(*item, ": ")) {
      found.push_back({std::string{parts->first}, std::string{parts->second}});
    }
  }
  return found;
}

Lens lens(std::uint32_t number) {
  const auto all = lenses();
  // Raising 0 to 1 first keeps the unsigned subtraction from wrapping: 0 and 1 give index 0, 2
  // gives index 1.
  const std::size_t at = std::max<std::uint32_t>(number, 1) - 1;
  return at < all.size() ? all[at] : Lens{};
}

std::string stage_file(const flow::Pass& pass, agents::VideoTier tier) {
  std::vector<std::string> blocks;
  for (const auto* name : {"video", "story", "lesson-to-video", "timing", "narration"}) {
    blocks.emplace_back(text_of(name));
  }
  blocks.push_back("# Frame law\n\n" + section(text_of("frame-law"), "On screen"));
  blocks.emplace_back(text_of("frame"));
  blocks.emplace_back(text_of("formats"));
  switch (pass.kind) {
    case Kind::Plan: break;
    case Kind::Review: blocks.push_back(review_block("Combined review", std::nullopt)); break;
    case Kind::Lens: blocks.push_back(review_block("Four lenses", pass.lens)); break;
    case Kind::Trim: blocks.push_back(corrections_block("Trim")); break;
    case Kind::Repair: blocks.push_back(corrections_block("Repair")); break;
    case Kind::Revise: blocks.push_back(corrections_block("Revise")); break;
  }
  blocks.push_back(tier_block(tier));
  blocks.emplace_back(embedded::file("prompts/generation/writing-rules.txt"));
  std::vector<std::string_view> trimmed;
  // These are views into blocks, which therefore mustn't change before the join.
  for (const auto& block : blocks) trimmed.push_back(text::trim_end(block));
  return text::join(trimmed, "\n\n") + "\n";
}

}  // namespace reva::video::skill
