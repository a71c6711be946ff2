#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "video/lesson/source.hpp"
#include "video/script/length.hpp"
#include "video/take/records.hpp"

/// The prompt of each planning pass of a take.
namespace reva::video::prompt {

/// What every prompt of a take is made from.
struct Material {
  const take::TakeBrief& brief;
  const lesson::LessonSource& lesson;

  /// The brief, the lesson's parts, the lesson, the pass's own material and the task.
  std::string compose(std::string_view extra, std::string_view task) const;
};

/// A heading and the plan as pretty JSON in a fence.
std::string plan_block(std::string_view heading, const script::Plan& plan);

std::string review(const Material& material, const script::Plan& plan);
std::string lens(const Material& material, const script::Plan& plan, std::uint32_t number);
std::string trim(const Material& material, const script::Plan& plan, const script::Length& length);
std::string repair(const Material& material, const std::optional<Json>& answer,
                   const std::optional<std::string>& raw,
                   const std::vector<script::Problem>& problems);
std::string revise(const Material& material, const script::Plan& plan,
                   const std::vector<take::Mark>& marks);

inline constexpr std::string_view plan_task =
    "Write the plan for this video: its script and its storyboard, as one JSON object in the "
    "format the skill describes.";

}  // namespace reva::video::prompt
