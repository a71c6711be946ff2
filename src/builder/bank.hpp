#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "custom/store.hpp"
#include "domain/placement/bank.hpp"
#include "generation/generator.hpp"

namespace reva::class_builder {

/// One question as the tutor wrote it. Every key may be missing.
struct WrittenQuestion {
  std::string topic;
  std::string label;
  std::string prompt;
  std::vector<std::string> choices;
  std::string answer;
  std::string explanation;
  std::string source;

  static constexpr json::Rules json_rules{.defaulted = "*"};
};
BOOST_DESCRIBE_STRUCT(WrittenQuestion, (),
                      (topic, label, prompt, choices, answer, explanation, source))

struct WrittenBank {
  std::vector<WrittenQuestion> questions;
};
BOOST_DESCRIBE_STRUCT(WrittenBank, (), (questions))

/// A written question that passed the shape checks.
struct Shaped {
  std::vector<std::string> choices;
  std::size_t topic = 0;
  std::size_t answer = 0;
};

/// The shape checks of written question `number` (from 1), or the first problem found.
std::variant<Shaped, std::string> shaped(const domain::custom::CourseDraft& draft,
                                         std::size_t number, const WrittenQuestion& written);

domain::placement::Question question_of(std::string_view course_id, const WrittenQuestion& written,
                                        const domain::custom::DraftTopic& topic,
                                        const std::vector<std::string>& choices, std::size_t answer,
                                        std::string id, std::string criterion);

/// Three questions to a stage, or every problem found, one to a line.
std::variant<domain::placement::Bank, std::string> bank_from_written(
    const domain::custom::CourseDraft& draft, const std::vector<WrittenQuestion>& written,
    std::string_view written_at);

std::string bank_prompt(const domain::custom::CourseBrief& brief,
                        const domain::custom::CourseDraft& draft);

/// Has the tutor write the placement bank, with one correction when it fails its checks.
domain::placement::Bank write_bank(const Generator& generator,
                                   const domain::custom::CourseBrief& brief,
                                   const domain::custom::CourseDraft& draft,
                                   std::string_view written_at, const std::stop_token& stop);

/// What a prompt says of a learner who said nothing of what they know.
std::string background_of(const domain::custom::CourseBrief& brief);

}  // namespace reva::class_builder
