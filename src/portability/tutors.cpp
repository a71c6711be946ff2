#include "portability/tutors.hpp"

#include <fmt/format.h>

#include "agents/runner_id.hpp"
#include "agents/selection.hpp"
#include "base/text.hpp"

namespace reva::domain::portability {
namespace {

/// The learner's chosen command goes with the custom runner alone.
std::optional<std::string> command_of(std::string_view runner, std::string command) {
  const bool custom = agents::parse_runner(runner) == agents::RunnerId::CustomCli;
  return custom && !text::is_blank(command) ? std::optional{std::move(command)} : std::nullopt;
}

}  // namespace

std::string class_tutor_of(std::string_view class_name) { return fmt::format("“{}”", class_name); }

std::string lessons_tutor_of(std::string_view class_name) {
  return fmt::format("the lessons of “{}”", class_name);
}

std::string command_name(std::string_view whose) {
  return fmt::format("the custom command of {}", whose);
}

std::string runner_shown(std::string_view runner) {
  const auto known = agents::parse_runner(runner);
  return known ? agents::label(*known) : std::string{runner};
}

bool same_tutor(const TutorPreference& one, const TutorPreference& other) {
  return one.provider == other.provider && one.model == other.model &&
         one.custom_agent_bin.value_or("") == other.custom_agent_bin.value_or("");
}

std::vector<TutorChange> tutor_changes(std::string_view whose, const TutorPreference& brought,
                                       const TutorPreference& kept) {
  std::vector<TutorChange> changes;
  const auto add = [&](std::string what, std::string archived, std::string desk) {
    if (!text::is_blank(archived) && archived != desk) {
      changes.push_back({std::move(what), std::move(archived), std::move(desk)});
    }
  };
  add(fmt::format("the tutor of {}", whose), runner_shown(brought.provider),
      runner_shown(kept.provider));
  add(fmt::format("the tutor's model of {}", whose), brought.model, kept.model);
  add(command_name(whose), brought.custom_agent_bin.value_or(""),
      kept.custom_agent_bin.value_or(""));
  return changes;
}

DeskTutors::DeskTutors(Connection& db) {
  const auto chosen = agents::Selection::load(db).chosen();
  chosen_ = {chosen.agent, chosen.model, command_of(chosen.agent, chosen.custom_bin)};
  using Program = std::tuple<std::string, std::string, std::string, std::string>;
  for (auto& [subject, agent, model, command] : db.all<Program>(
           "SELECT subject_id, agent, model, custom_agent_bin FROM classroom_programs")) {
    auto kept = text::is_blank(command) ? std::nullopt : std::optional{std::move(command)};
    classes_.emplace(std::move(subject), TutorPreference{agent, std::move(model), std::move(kept)});
  }
}

const TutorPreference& DeskTutors::of(std::string_view course) const {
  const auto found = classes_.find(course);
  return found == classes_.end() ? chosen_ : found->second;
}

}  // namespace reva::domain::portability
