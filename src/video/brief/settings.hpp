#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "agents/runner_id.hpp"
#include "base/json.hpp"
#include "storage/sqlite.hpp"

/// Which runner makes video lessons, on which model and within which monthly budget, and the
/// cost notice the learner acknowledges first. Kept in the `config` table.
namespace reva::video::settings {

inline constexpr std::uint32_t notice_version = 1;

struct VideoSettings {
  agents::RunnerId runner = agents::RunnerId::ClaudeCli;
  std::string model;
  /// Why a stored runner or model was replaced.
  std::optional<std::string> note;
  double monthly_budget_usd = 200;
  std::optional<std::uint32_t> consent_version;
};
BOOST_DESCRIBE_STRUCT(VideoSettings, (), (runner, model, note, monthly_budget_usd, consent_version))

/// This month's video spending against the budget.
struct BriefBudget {
  std::string month;
  double monthly_usd = 0;
  double spent_usd = 0;
  double left_usd = 0;
  std::uint64_t unpriced_calls = 0;
  std::uint64_t tokens = 0;
};
BOOST_DESCRIBE_STRUCT(BriefBudget, (),
                      (month, monthly_usd, spent_usd, left_usd, unpriced_calls, tokens))

struct ConsentRow {
  std::string kind;
  std::string usage;
  std::string agent_time;
  std::string basis;
};
BOOST_DESCRIBE_STRUCT(ConsentRow, (), (kind, usage, agent_time, basis))

struct ConsentSheet {
  std::uint32_t version = notice_version;
  std::string heading;
  std::vector<std::string> columns;
  std::vector<ConsentRow> rows;
  std::vector<std::string> paragraphs;
  std::string checkbox;
};
BOOST_DESCRIBE_STRUCT(ConsentSheet, (), (version, heading, columns, rows, paragraphs, checkbox))

struct SettingsView {
  VideoSettings settings;
  std::optional<std::string> refusal;
  BriefBudget budget;
  ConsentSheet notice;
};
BOOST_DESCRIBE_STRUCT(SettingsView, (), (settings, refusal, budget, notice))

/// Never fails: what cannot be used is replaced, with a note.
VideoSettings read(Connection& db);
/// The runner that the learner saved for videos, where it makes them; nothing while the desk
/// goes by its default.
std::optional<agents::RunnerId> chosen_runner(Connection& db);
/// The settings as read back, or the sentence that says what to choose instead.
std::variant<VideoSettings, std::string> save(Connection& db, agents::RunnerId runner,
                                              std::string_view model, double monthly_budget_usd);
/// Why the stored settings themselves cannot make videos.
std::optional<std::string> refusal(Connection& db);
SettingsView view(Connection& db);
std::optional<std::string> acknowledge(Connection& db, std::uint32_t version);

const ConsentSheet& notice();
/// This month's budget, built from the month's spend.
BriefBudget budget(Connection& db, double monthly_usd);
/// Whether a video of this runner could be held to its cap on this model.
bool model_passes(agents::RunnerId runner, std::string_view model);
std::string default_model(agents::RunnerId runner);

}  // namespace reva::video::settings
