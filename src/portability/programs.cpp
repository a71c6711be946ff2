#include "portability/programs.hpp"

#include <tuple>

#include "agents/configuration.hpp"
#include "base/lists.hpp"
#include "base/text.hpp"
#include "custom/store.hpp"
#include "storage/config.hpp"

namespace reva::domain::portability {
namespace {

using agents::configuration::RunnerConfiguration;
using custom::CourseBrief;
using Commands = DeskPrograms::Commands;

// Where the runner selection and the search for Codex keep them.
constexpr std::string_view selected_command_key = "custom_agent_bin";
constexpr std::string_view codex_key = "codex_bin";

/// The rows that keep a tutor in their settings, as JSON: what a class was set up with, an
/// enrolment under way, and what each lesson was planned under, which preparing it runs.
struct TutorSettings {
  std::string_view table;
  std::string_view column;
  /// The course, which names the class in what was left out.
  std::string_view course;
};
constexpr TutorSettings tutor_settings[] = {
    {"enrollment_drafts", "configuration_json", "t.course_id"},
    {"classes", "configuration_json", "t.course_id"},
    {"study_sessions", "context_json", "json_extract(t.context_json, '$.course.course_id')"},
};
constexpr std::string_view tutor_command = "$.tutor.custom_agent_bin";

std::string custom_setup_key() {
  return agents::configuration::setup_key(agents::RunnerId::CustomCli);
}

std::optional<RunnerConfiguration> custom_setup(Connection& db) {
  return db::get_config(db, custom_setup_key()).and_then(json::try_read<RunnerConfiguration>);
}

std::string command_of(const Commands& commands, std::string_view id) {
  const auto found = commands.find(id);
  return found == commands.end() ? "" : found->second;
}

/// Collects what was left out, each once.
class LeftOut {
 public:
  /// Where the archive's value gave way to this desk's: a blank one named nothing.
  void add(std::string_view brought, std::string what) {
    if (text::is_blank(brought) || lists::contains(names_, what)) return;
    names_.push_back(std::move(what));
  }
  std::vector<std::string> take() { return std::move(names_); }

 private:
  std::vector<std::string> names_;
};

std::string class_command(std::string_view name) {
  return fmt::format("the custom command of “{}”", name);
}

void keep_setting(Connection& db, std::string_view key, const std::optional<std::string>& kept,
                  std::string_view name, LeftOut& left_out) {
  const auto brought = db::get_config(db, key);
  if (brought == kept) return;
  kept ? db::set_config(db, key, *kept) : db::remove_config(db, key);
  left_out.add(brought.value_or(""), std::string{name});
}

/// The custom runner's setup keeps the archive's models, but not its command.
void keep_setup_command(Connection& db, const std::optional<std::string>& kept, LeftOut& left_out) {
  auto setup = custom_setup(db);
  const auto command = kept.value_or("");
  if (!setup || setup->custom_command == command) return;
  left_out.add(setup->custom_command, "the custom runner command");
  setup->custom_command = command;
  db::set_config(db, custom_setup_key(), json::write(*setup));
}

void keep_class_commands(Connection& db, const Commands& kept, LeftOut& left_out) {
  using Program = std::tuple<std::string, std::string, std::string>;
  for (const auto& [subject, label, brought] :
       db.all<Program>("SELECT subject_id, label, custom_agent_bin FROM classroom_programs ORDER "
                       "BY subject_id")) {
    const auto command = command_of(kept, subject);
    if (brought == command) continue;
    db.run("UPDATE classroom_programs SET custom_agent_bin = ?2 WHERE subject_id = ?1", subject,
           command);
    left_out.add(brought, class_command(label));
  }
}

/// A brief that does not read names nothing that runs, and is left as it stands.
void keep_own_class_commands(Connection& db, const Commands& kept, LeftOut& left_out) {
  using Own = std::tuple<std::string, std::string>;
  for (const auto& [id, text] :
       db.all<Own>("SELECT id, brief_json FROM custom_courses ORDER BY id")) {
    auto brief = json::try_read<CourseBrief>(text);
    const auto command = command_of(kept, id);
    if (!brief || brief->custom_agent_bin == command) continue;
    left_out.add(brief->custom_agent_bin, class_command(brief->title));
    brief->custom_agent_bin = command;
    db.run("UPDATE custom_courses SET brief_json = ?2 WHERE id = ?1", id, json::write(*brief));
  }
}

/// The tutor's command of each row that has one.
Commands tutor_commands(Connection& db, const TutorSettings& settings) {
  using Command = std::pair<std::string, std::string>;
  Commands commands;
  for (auto& [id, command] : db.all<Command>(fmt::format(
           "SELECT id, json_extract({0}, '{1}') FROM {2} WHERE json_type({0}, '{1}') = 'text'",
           settings.column, tutor_command, settings.table))) {
    commands.emplace(std::move(id), std::move(command));
  }
  return commands;
}

/// A row whose settings do not read names nothing that runs, and is left as it stands.
void keep_tutor_commands(Connection& db, const TutorSettings& settings, const Commands& kept,
                         LeftOut& left_out) {
  using Tutor = std::tuple<std::string, std::optional<std::string>, std::string>;
  for (const auto& [id, brought, label] : db.all<Tutor>(fmt::format(
           "SELECT t.id, CASE json_type(t.{0}, '{1}') WHEN 'text' THEN json_extract(t.{0}, '{1}') "
           "END, COALESCE(p.label, {2}, '') FROM {3} t LEFT JOIN classroom_programs p "
           "ON p.subject_id = {2} WHERE json_type(t.{0}, '$.tutor') = 'object' ORDER BY t.id",
           settings.column, tutor_command, settings.course, settings.table))) {
    const auto command = command_of(kept, id);
    if (brought.value_or("") == command) continue;
    db.run(fmt::format("UPDATE {0} SET {1} = json_set({1}, '{2}', ?2) WHERE id = ?1",
                       settings.table, settings.column, tutor_command),
           id, command.empty() ? std::nullopt : std::optional{command});
    left_out.add(brought.value_or(""), class_command(label));
  }
}

}  // namespace

DeskPrograms::DeskPrograms(Connection& db)
    : selected_command_(db::get_config(db, selected_command_key)),
      setup_command_(custom_setup(db).transform(
          [](const RunnerConfiguration& setup) { return setup.custom_command; })),
      codex_(db::get_config(db, codex_key)) {
  using Command = std::pair<std::string, std::string>;
  for (auto& [subject, command] :
       db.all<Command>("SELECT subject_id, custom_agent_bin FROM classroom_programs")) {
    class_commands_.emplace(std::move(subject), std::move(command));
  }
  for (const auto& [id, text] : db.all<Command>("SELECT id, brief_json FROM custom_courses")) {
    if (auto brief = json::try_read<CourseBrief>(text)) {
      own_class_commands_.emplace(id, std::move(brief->custom_agent_bin));
    }
  }
  for (const auto& settings : tutor_settings) {
    tutor_commands_.emplace(settings.table, tutor_commands(db, settings));
  }
}

std::vector<std::string> DeskPrograms::put_back(Connection& db) const {
  LeftOut left_out;
  keep_setting(db, selected_command_key, selected_command_, "the custom runner command", left_out);
  keep_setup_command(db, setup_command_, left_out);
  keep_setting(db, codex_key, codex_, "the Codex path", left_out);
  keep_class_commands(db, class_commands_, left_out);
  keep_own_class_commands(db, own_class_commands_, left_out);
  for (const auto& settings : tutor_settings) {
    keep_tutor_commands(db, settings, tutor_commands_.at(settings.table), left_out);
  }
  return left_out.take();
}

}  // namespace reva::domain::portability
