#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalog/languages/curriculum.hpp"

namespace reva::language {

/// One check of a lesson, with its answer.
struct StoredQuestion {
  std::uint64_t id = 0;
  std::string prompt;
  std::vector<std::string> choices;
  std::uint64_t correct_index = 0;
  std::string explanation;
  std::string strand;
};
BOOST_DESCRIBE_STRUCT(StoredQuestion, (), (id, prompt, choices, correct_index, explanation, strand))

struct Choices {
  std::vector<std::string> texts;
  std::size_t correct_index = 0;
};

/// Puts the right answer among the first three usable distractors, at a place that `seed` decides.
Choices place(const std::string& correct, std::vector<std::string> distractors, std::size_t seed);

/// The five questions of one pass through a validated unit: some made from its words, phrases and
/// dialogue, the rest its authored checks. The phase alone varies them.
std::vector<StoredQuestion> build_questions(const UnitSpec& unit, std::int64_t phase);

}  // namespace reva::language
