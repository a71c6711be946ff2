#pragma once

#include <chrono>
#include <stop_token>
#include <string>
#include <string_view>

#include <fmt/core.h>

#include "generation/generator.hpp"
#include "generation/lesson/budget.hpp"

namespace reva::generator {

/// What every pass over one lesson shares. All its calls go to the one agent that wrote the body.
struct LessonJob {
  std::string write(std::string_view prompt, std::chrono::seconds timeout) const {
    return generator.run_prose_for(prompt, call(timeout));
  }

  template <class T>
  T ask(std::string_view scope, Json schema, std::string_view prompt,
        std::chrono::seconds timeout) const {
    Generator typed = generator.scoped(scope);
    typed.schema = std::move(schema);
    return typed.run_exact_for<T>(prompt, call(timeout));
  }

  /// Says a line that begins with the runner's name.
  void report(std::string_view what) const {
    generator.say(fmt::format("{} {}", agent.agent, what));
  }

  CallSettings call(std::chrono::seconds timeout) const { return {agent, timeout, stop}; }

  Generator generator;
  agents::Choice agent;
  /// Names the lesson in prompts and in failure messages.
  std::string context;
  LessonBudget budget;
  std::stop_token stop;
};

inline constexpr std::string_view lesson_scope = "lesson";
inline constexpr std::chrono::seconds whole_body_timeout{720};
inline constexpr std::chrono::seconds section_timeout{420};
inline constexpr std::chrono::seconds light_work_timeout{300};

}  // namespace reva::generator
