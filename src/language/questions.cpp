/*
 * Builds the question list of one pass through a unit, without randomness, so the same unit and
 * phase give the same list. build_questions turns the phase into a rotation, lets
 * add_made_questions append the questions that suit the kind of pass, and fills the remaining
 * places with authored checks in the order from checks_in_order. QuestionSet holds the growing
 * list, and its length feeds both the next id and the seed by which place positions the right
 * answer. Changing the order of the calls therefore changes ids and answer positions too.
 */
#include "language/questions.hpp"

#include <algorithm>
#include <utility>

#include <fmt/core.h>

#include "base/crypto.hpp"
#include "base/lists.hpp"
#include "language/passes.hpp"

namespace reva::language {
namespace {

constexpr std::size_t questions_per_lesson = 5;
// With the right answer added, a made question has at most four choices.
constexpr std::size_t max_distractors = 3;
/// How much further into the unit's checks each kind of pass starts than the one before.
constexpr std::size_t check_stride = 3;

/// Adds a pass's questions one by one. An `offset` counts from the item that the pass's rotation
/// has come to, and wraps around.
class QuestionSet {
 public:
  // The unit is kept by reference, so it must outlive the set.
  QuestionSet(const UnitSpec& unit, std::int64_t phase, std::size_t rotation)
      : unit_(unit), phase_(phase), rotation_(rotation) {}

  void meaning(std::size_t offset) {
    const auto& word = item(unit_.vocabulary, offset);
    add(fmt::format("In this scenario, what does “{}” mean?", word.term),
        choices(unit_.vocabulary, offset, &VocabularyItem::meaning),
        fmt::format("{} Example: {}", word.meaning, word.example), strand::vocabulary_pragmatics);
  }

  // The caller names the skill because the same form of question is credited to grammar,
  // vocabulary or writing, depending on the pass.
  void reverse(std::size_t offset, std::string_view skill) {
    const auto& word = item(unit_.vocabulary, offset);
    add(fmt::format("Which target-language expression means “{}”?", word.meaning),
        choices(unit_.vocabulary, offset, &VocabularyItem::term),
        fmt::format("The expression is “{}”. {}", word.term, word.example), skill);
  }

  void phrase(std::size_t offset) {
    const auto& asked = item(unit_.phrases, offset);
    add(fmt::format("Choose the best meaning of “{}”.", asked.target),
        choices(unit_.phrases, offset, &Phrase::translation),
        fmt::format("{} {}", asked.translation, asked.note), strand::reading);
  }

  void phrase_target(std::size_t offset, std::string_view skill) {
    const auto& asked = item(unit_.phrases, offset);
    add(fmt::format("Which expression would you use to say “{}”?", asked.translation),
        choices(unit_.phrases, offset, &Phrase::target),
        fmt::format("Say “{}”. {}", asked.target, asked.note), skill);
  }

  void dialogue_meaning(std::size_t offset, std::string_view skill) {
    const auto& line = item(unit_.dialogue, offset);
    add(fmt::format("{} says “{}”. What does that mean?", line.speaker, line.target),
        choices(unit_.dialogue, offset, &DialogueLine::translation),
        fmt::format("“{}” means “{}”.", line.target, line.translation), skill);
  }

  void dialogue_reply(std::size_t offset) {
    const auto at = (rotation_ + offset) % (unit_.dialogue.size() - 1);
    const auto& line = unit_.dialogue[at];
    const auto& reply = unit_.dialogue[at + 1];
    // The line asked about cannot answer itself: offered, it would be one choice ruled out free.
    auto others = lists::map(unit_.dialogue, &DialogueLine::target);
    std::erase(others, line.target);
    add(fmt::format("{} says “{}”. Which line answers it in the exchange?", line.speaker,
                    line.target),
        place(reply.target, std::move(others), seed()),
        fmt::format("{}: “{}”: {}", reply.speaker, reply.target, reply.translation),
        strand::spoken_interaction);
  }

  void authored(const SeedCheck& check) {
    add(check.prompt, {check.choices, check.correct_index}, check.explanation, check.strand);
  }

  bool full() const { return questions_.size() >= questions_per_lesson; }
  std::vector<StoredQuestion> take() { return std::move(questions_); }

 private:
  template <class Item>
  const Item& item(const std::vector<Item>& list, std::size_t offset) const {
    // The list must not be empty, or the remainder would divide by zero. The rotation was reduced
    // by the vocabulary's size, so shorter lists wrap again: rotation 7 and offset 1 in a list of
    // six give index 2.
    return list[(rotation_ + offset) % list.size()];
  }

  /// One field of an item, among the same field of the items that follow it.
  template <class Item>
  Choices choices(const std::vector<Item>& list, std::size_t offset,
                  std::string Item::*field) const {
    std::vector<std::string> distractors;
    // Starting at step 1 leaves out the item asked about. For index 6 of eight the candidates come
    // in the order 7, 0, 1 and so on, and place keeps the first three that it can use.
    for (std::size_t step = 1; step < list.size(); ++step) {
      distractors.push_back(item(list, offset + step).*field);
    }
    return place(item(list, offset).*field, std::move(distractors), seed());
  }

  /// Where the right answer goes, from the unit, the pass and the question: the same each time
  /// the lesson is made, and not to be told from where the question before had it.
  std::size_t seed() const {
    // seed() runs before add() appends, so the size is the number of earlier questions, and each
    // made question in a pass hashes a different text.
    const auto digest =
        crypto::sha256_hex(fmt::format("{}\n{}\n{}", unit_.slug, phase_, questions_.size()));
    // Fifteen hex digits are 60 bits, which fit in an unsigned long long; the whole digest would
    // make stoull throw out_of_range.
    return static_cast<std::size_t>(std::stoull(digest.substr(0, 15), nullptr, 16));
  }

  void add(std::string prompt, Choices offered, std::string explanation, std::string_view skill) {
    questions_.push_back({.id = questions_.size() + 1,
                          .prompt = std::move(prompt),
                          .choices = std::move(offered.texts),
                          .correct_index = offered.correct_index,
                          .explanation = std::move(explanation),
                          .strand = std::string{skill}});
  }

  const UnitSpec& unit_;
  std::int64_t phase_;
  std::size_t rotation_;
  std::vector<StoredQuestion> questions_;
};

// Adds three questions, or two for IntegratedRetrieval, which leaves two or three of the five
// places to authored checks. The numbers are offsets from the rotation, not fixed positions in the
// unit.
void add_made_questions(QuestionSet& set, PassKind kind) {
  switch (kind) {
    case PassKind::NoticeAndUnderstand:
      set.meaning(0);
      set.meaning(3);
      set.phrase(0);
      break;
    case PassKind::FormAndMeaning:
      set.reverse(0, strand::grammar);
      set.reverse(3, strand::vocabulary_pragmatics);
      set.dialogue_reply(0);
      break;
    case PassKind::GuidedInteraction:
      set.dialogue_reply(0);
      set.dialogue_reply(2);
      set.phrase_target(1, strand::spoken_interaction);
      break;
    case PassKind::ListeningTransfer:
      set.dialogue_meaning(0, strand::listening);
      set.dialogue_meaning(3, strand::listening);
      set.meaning(1);
      break;
    case PassKind::WrittenProduction:
      set.reverse(0, strand::writing);
      set.reverse(2, strand::writing);
      set.phrase_target(0, strand::writing);
      break;
    case PassKind::SpokenProduction:
      set.phrase_target(0, strand::spoken_production);
      set.phrase_target(2, strand::spoken_production);
      set.dialogue_reply(1);
      break;
    case PassKind::IntegratedRetrieval:
      set.dialogue_meaning(1, strand::reading);
      set.reverse(1, strand::writing);
      break;
  }
}

std::vector<SeedCheck> checks_in_order(std::vector<SeedCheck> checks, const Pass& pass) {
  // The unit needs at least one check, or this divides by zero. A kind with the value 2 and five
  // checks gives 6 % 5 = 1, so the second check comes first.
  const auto start = check_stride * static_cast<std::size_t>(pass.kind) % checks.size();
  std::ranges::rotate(checks, checks.begin() + static_cast<std::ptrdiff_t>(start));
  // Checks of the pass's own strand move to the front, where they are the likeliest to get a free
  // place. The stable form keeps the rotated order within both groups.
  std::ranges::stable_partition(
      checks, [&](const SeedCheck& check) { return pass.strand == check.strand; });
  return checks;
}

}  // namespace

Choices place(const std::string& correct, std::vector<std::string> distractors, std::size_t seed) {
  // This must come before the cut to three: a distractor with the same text as the answer would be
  // a second right choice, and removing it later would leave a gap that another could have filled.
  std::erase(distractors, correct);
  distractors.erase(std::unique(distractors.begin(), distractors.end()), distractors.end());
  distractors.resize(std::min(distractors.size(), max_distractors));
  // Three distractors leave four places, so seed 10 gives 10 % 4 = 2 and the answer comes third.
  // With no distractors the index is 0 and the answer stands alone.
  const auto index = seed % (distractors.size() + 1);
  distractors.insert(distractors.begin() + static_cast<std::ptrdiff_t>(index), correct);
  return {std::move(distractors), index};
}

std::vector<StoredQuestion> build_questions(const UnitSpec& unit, std::int64_t phase) {
  const auto& pass = pass_of(phase);
  // A phase below 1 counts as 1, so the subtraction cannot go negative and wrap in the cast. With
  // eight words, phases 1 and 9 both start at rotation 0 and phase 10 at 1.
  const auto earlier_passes = static_cast<std::size_t>(std::max<std::int64_t>(phase, 1) - 1);
  QuestionSet set{unit, phase, earlier_passes % unit.vocabulary.size()};
  add_made_questions(set, pass.kind);
  for (const auto& check : checks_in_order(unit.checks, pass)) {
    if (!set.full()) set.authored(check);
  }
  return set.take();
}

}  // namespace reva::language
