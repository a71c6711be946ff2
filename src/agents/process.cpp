#include "agents/process.hpp"

#include <algorithm>

#include "base/error.hpp"
#include "base/incoming.hpp"
#include "base/text.hpp"

namespace reva::agents {
namespace {

constexpr std::size_t max_quoted_chars = 1200;
/// As long as a video stage reads on once its agent has ended.
constexpr std::chrono::milliseconds agent_linger = std::chrono::seconds{5};

bool is_quote(char32_t character) { return character == '"' || character == '\''; }

bool can_be_escaped(char32_t character) {
  return unicode::is_whitespace(character) || is_quote(character) || character == '\\';
}

/// The text without a terminal's colour and cursor codes, or any other control character but
/// tabs and line breaks.
std::string without_terminal_codes(std::string_view said) {
  std::string plain;
  for (std::size_t at = 0; at < said.size(); ++at) {
    const auto byte = static_cast<unsigned char>(said[at]);
    if (byte == 0x1b && at + 1 < said.size() && said[at + 1] == '[') {
      // A control sequence ends at its first byte from "@" to "~".
      at += 2;
      while (at < said.size() && (said[at] < '@' || said[at] > '~')) ++at;
    } else if (byte == 0x1b) {
      ++at;  // a shorter escape, as for a character set
    } else if ((byte >= 0x20 && byte != 0x7f) || byte == '\t' || byte == '\n' || byte == '\r') {
      plain.push_back(said[at]);
    }
  }
  return plain;
}

bool is_warning(std::string_view line) {
  return text::ascii_lower(text::trim(line)).starts_with("warning");
}

/// From the line that states the failure: the first that speaks of an error, else the first after
/// the program's warnings and their indented or listed details.
std::string_view from_the_cause(std::string_view said) {
  const auto lines = text::lines(said);
  const auto starts = [&](std::string_view line) { return said.substr(line.data() - said.data()); };
  for (const auto line : lines) {
    if (!is_warning(line) && text::ascii_lower(line).contains("error")) return starts(line);
  }
  bool in_warning = false;
  for (const auto line : lines) {
    const bool detail = line.starts_with(' ') || line.starts_with('\t') || line.starts_with("- ");
    in_warning = is_warning(line) || (in_warning && detail);
    if (!in_warning && !text::is_blank(line)) return starts(line);
  }
  return said;
}

}  // namespace

std::vector<std::string> command_words(std::string_view line) {
  const auto characters = unicode::decode(line);
  std::vector<std::string> words;
  bool in_word = false;
  char32_t quote = 0;
  for (std::size_t at = 0; at < characters.size(); ++at) {
    const char32_t character = characters[at];
    if (!quote && unicode::is_whitespace(character)) {
      in_word = false;
      continue;
    }
    if (!std::exchange(in_word, true)) words.emplace_back();
    if (quote ? character == quote : is_quote(character)) {
      quote = quote ? 0 : character;
    } else if (character == '\\' && quote != '\'' && can_be_escaped(characters[at + 1])) {
      unicode::append(words.back(), characters[++at]);
    } else {
      unicode::append(words.back(), character);
    }
  }
  if (quote) throw GenError::provider_api("custom command has an unclosed quote");
  if (words.empty() || words.front().empty()) throw GenError::binary_not_found();
  return words;
}

process::Captured capture_output(process::Command command, const process::RunOptions& options) {
  auto lingering = options;
  // A helper that an agent leaves running must not keep back the answer of one that has ended.
  lingering.linger = lingering.linger.value_or(agent_linger);
  try {
    return process::run(process::with_search_path(std::move(command)), lingering);
  } catch (const process::Error& error) {
    using enum process::Error::Kind;
    switch (error.kind()) {
      case NotFound: throw GenError::binary_not_found();
      case ArgumentsTooLong:
        throw GenError::io(
            "the request is too long for this system to pass as a command-line argument. Choose "
            "Claude Code, Codex or an API runner, which have no such limit.");
      case TimedOut: throw GenError::timed_out(options.limit);
      case TooMuchOutput:
        throw GenError::io(
            fmt::format("agent output exceeded {} MiB", options.max_stream_bytes >> 20));
      case Io: break;
    }
    throw GenError::io(error.what());
  }
}

std::string capture(process::Command command, const process::RunOptions& options) {
  const auto run = capture_output(std::move(command), options);
  if (!run.ok()) throw failure(run);
  return stdout_text(run);
}

std::string stdout_text(const process::Captured& run) {
  if (!run.ok()) return unicode::lossy(run.output);
  if (const auto at = unicode::first_invalid_byte(run.output)) {
    throw GenError::unparsable(
        fmt::format("agent output was not UTF-8: invalid sequence at byte {}", *at));
  }
  return run.output;
}

GenError failure(const process::Captured& run) {
  const auto& said = std::ranges::all_of(run.errors, ascii::is_space) ? run.output : run.errors;
  const auto plain = without_terminal_codes(unicode::lossy(said));
  // Masked before the cut, which could leave a password's start without its address.
  return GenError::exited(
      run.status, text::first_chars(incoming::report(from_the_cause(plain)), max_quoted_chars));
}

}  // namespace reva::agents
