#pragma once

#include <cstddef>
#include <stop_token>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "builder/bank.hpp"

namespace reva::class_builder {

struct Stage {
  std::string id;
  std::string label;
};

/// The four stages in order, each named as the draft names it, else by its default label.
std::vector<Stage> stage_names(const domain::custom::CourseDraft& draft);

std::string practice_prompt(const domain::custom::CourseBrief& brief,
                            const domain::custom::CourseDraft& draft, std::string_view stage,
                            std::string_view stage_label, std::size_t wanted,
                            const std::vector<std::string>& held);

/// The practice questions that passed their checks, and why each of the others was dropped.
struct Practice {
  std::vector<domain::placement::Question> questions;
  std::vector<std::string> dropped;
};

/// The written questions of the stage that pass the shape checks, or why too few did: at least
/// half of those wanted must come back.
std::variant<Practice, std::string> practice_from_written(
    const domain::custom::CourseDraft& draft, std::string_view stage, std::size_t wanted,
    std::string_view stamp, const std::vector<WrittenQuestion>& written);

}  // namespace reva::class_builder

namespace reva::class_builder {

/// The stage's name in the draft, its default label, or the id itself for another stage.
std::string stage_label(const domain::custom::CourseDraft& draft, std::string_view stage);

/// Has the tutor write practice questions on one stage, with one correction when too few pass.
Practice write_practice(const Generator& generator, const domain::custom::CourseBrief& brief,
                        const domain::custom::CourseDraft& draft, std::string_view stage,
                        std::size_t wanted, const std::vector<std::string>& held,
                        std::string_view stamp, const std::stop_token& stop);

}  // namespace reva::class_builder
