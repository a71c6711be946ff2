/*
 * Runs the typed conversation that ends an enforced session: `unlock`, `confirm`, `phrase` and
 * `release`, in that order. `step` reads one line and passes it to a handler, and the `Stage` that
 * the caller keeps between lines records how far the learner has come. Nothing here lifts the
 * lock; the reply's `released` flag tells the caller to.
 */
#include "focus/recovery/console.hpp"

#include "base/crypto.hpp"
#include "base/error.hpp"
#include "base/lists.hpp"
#include "base/text.hpp"
#include "focus/recovery/status.hpp"

namespace reva::recovery {
namespace {

/// Without the characters that are easily mistaken for each other.
constexpr std::string_view code_alphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
constexpr std::size_t code_chars = 6;
constexpr std::chrono::seconds code_lifetime{300};

std::string new_code() {
  std::string code;
  for (const unsigned char byte : crypto::random_bytes(code_chars)) {
    // The alphabet has 32 characters and a byte 256 values, so each character is equally likely. A
    // byte of 70 leaves 6, which is G.
    code += code_alphabet[byte % code_alphabet.size()];
  }
  return code;
}

Lines help() {
  // The count is spelled out here, so a change to `ladder()` has to reach this line too.
  Lines lines{"Vellacord recovery console. Four commands, in order, end an enforced session:"};
  for (int number = 0; const auto& [command, what] : ladder()) {
    lines.push_back(fmt::format("  {}. {}", ++number, command));
    lines.push_back("     " + what);
  }
  lines.push_back("");
  lines.push_back("Also: status · cancel · close · help");
  lines.push_back(fmt::format(
      "If this console cannot open, press {} {} times within {} seconds: the lock releases on its "
      "own.",
      combination().label, valve_presses, valve_time.count()));
  return lines;
}

Lines describe(const Stage& stage, const Questions& ask) {
  // Indexed by `stage.kind`, so the texts must stay in the order of that enum, and a new kind
  // needs one of its own.
  static constexpr std::string_view by_kind[] = {
      "not started (type: unlock)", "waiting for: confirm <code>",
      "waiting for: phrase <your escape phrase>", "ready: type release"};
  Lines lines = ask.status_lines();
  lines.push_back(fmt::format("sequence: {}", by_kind[stage.kind]));
  return lines;
}

Lines cancel(Stage& stage) {
  stage = {};
  return {"Sequence cancelled."};
}

Lines unlock(Stage& stage, const Questions& ask, Moment now) {
  // Works from any stage: a new code replaces the old one, and a confirmation or accepted phrase
  // is lost.
  stage = {Stage::CodeIssued, new_code(), now};
  Lines lines = ask.status_lines();
  lists::append(
      lines, Lines{"", "Releasing pauses the session with its work intact and breaks your streak.",
                   "Challenge code: " + stage.code, "To continue, type:  confirm " + stage.code});
  return lines;
}

Lines confirm(Stage& stage, std::string_view code, Moment now) {
  if (stage.kind != Stage::CodeIssued) return {"Start with: unlock"};
  // A code is still good at exactly 300 seconds.
  if (now - stage.issued_at > code_lifetime) {
    stage = {};
    return {"That code has expired. Type: unlock"};
  }
  if (!text::equal_ignoring_ascii_case(code, stage.code)) {
    // The stage is kept, so the learner can retype the same code until it expires.
    return {"That is not the code. Read it from the line above and type it again."};
  }
  stage = {Stage::CodeConfirmed};
  return {"Confirmed.", "Now type:  phrase <your escape phrase>"};
}

// A refusal from the check, such as too many attempts, becomes a line of the reply and leaves the
// stage where it was. Other exceptions pass through.
Lines check_phrase(Stage& stage, std::string_view phrase, const Questions& ask) try {
  if (stage.kind != Stage::CodeConfirmed) {
    return {"Confirm the challenge code first: unlock, then confirm <code>."};
  }
  if (!ask.verify_phrase(phrase)) {
    return {"That is not your escape phrase. Type it exactly, spaces and all."};
  }
  stage = {Stage::PhraseAccepted};
  return {"Phrase accepted.", "Type:  release"};
} catch (const Refusal& refusal) {
  return {refusal.what()};
}

Reply ask_for_release(Stage& stage) {
  if (stage.kind != Stage::PhraseAccepted) {
    return {
        .lines{"The phrase has to be accepted first: unlock, confirm <code>, phrase <your "
               "escape phrase>, then release."}};
  }
  // Reset here, so one accepted phrase gives one release.
  stage = {};
  return {.lines{"Released. The lock is down."}, .released = true};
}

}  // namespace

Reply step(Stage& stage, std::string_view line, const Questions& ask, Moment now) {
  line = text::trim(line);
  // Leaves before `front()` is called on a list without words.
  if (line.empty()) return {};
  const auto word = text::ascii_lower(text::words(line).front());
  // Lowering ASCII letters keeps the length, so the word's size still marks where the rest begins.
  // "PHRASE My Words" gives "phrase" and "My Words": the rest keeps its case, which the phrase
  // check needs.
  const auto rest = text::trim(line.substr(word.size()));

  if (lists::one_of(word, {"help", "?"})) return {help()};
  if (lists::one_of(word, {"close", "exit", "quit"})) return {.close = true};
  if (word == "cancel") return {cancel(stage)};
  if (word == "status") return {describe(stage, ask)};
  if (word == "unlock") return {unlock(stage, ask, now)};
  if (word == "confirm") return {confirm(stage, rest, now)};
  if (word == "phrase") return {check_phrase(stage, rest, ask)};
  if (word == "release") return ask_for_release(stage);
  return {.lines{fmt::format("Unknown command: {}. Type help.", text::quoted(word))}};
}

}  // namespace reva::recovery
