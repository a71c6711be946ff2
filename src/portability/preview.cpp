#include "portability/preview.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "agents/configuration.hpp"
#include "base/lists.hpp"
#include "base/text.hpp"
#include "custom/store.hpp"
#include "portability/record_cells.hpp"
#include "portability/steering.hpp"
#include "storage/config.hpp"

namespace reva::domain::portability {
namespace {

using Row = std::span<const Cell>;

/// Hands each row of an archive's table to `each`, with a reader of its text cells by column.
template <class Each>
void each_row(const Archive& archive, std::string_view name, const Each& each) {
  const auto table = archive.tables.find(name);
  if (table == archive.tables.end()) return;
  const auto& columns = table->second.columns;
  for_each_row(table->second, [&](Row row) {
    const auto text = [&](std::string_view column) -> std::string {
      const auto at = std::ranges::find(columns, column);
      if (at == columns.end() || static_cast<std::size_t>(at - columns.begin()) >= row.size()) {
        return "";
      }
      const auto* value = row[at - columns.begin()].as<std::string>();
      return value ? *value : "";
    };
    each(text);
  });
}

class Listing {
 public:
  explicit Listing(Connection& db) : db_(db) {}

  void add(std::vector<SteeringValue>& group, std::string what, std::string archived,
           std::optional<std::string> kept) {
    if (text::is_blank(archived) || archived == kept.value_or("")) return;
    const SteeringValue value{std::move(what), std::move(archived), std::move(kept)};
    const auto same = [&](const SteeringValue& listed) {
      return listed.what == value.what && listed.archived == value.archived;
    };
    if (std::ranges::none_of(group, same)) group.push_back(value);
  }

  std::optional<std::string> class_command(std::string_view subject) {
    return db_.first<std::string>(
        "SELECT custom_agent_bin FROM classroom_programs WHERE subject_id = ?1", subject);
  }

 private:
  Connection& db_;
};

std::string setup_command(std::string_view text) {
  const auto setup = json::try_read<agents::configuration::RunnerConfiguration>(text);
  return setup ? setup->custom_command : "";
}

std::vector<SteeringValue>& group_of(Preview& preview, const SteeringSetting& setting) {
  return setting.group == &Taken::programs ? preview.programs
         : setting.group == &Taken::search ? preview.search
                                           : preview.spending;
}

void list_settings(Connection& db, const Archive& archive, Preview& preview, Listing& listing) {
  std::set<std::string_view> brought;
  const auto setup_key = agents::configuration::setup_key(agents::RunnerId::CustomCli);
  each_row(archive, "config", [&](const auto& text) {
    const auto key = text("key");
    if (key == "escape_phrase") preview.escape_phrase = text("value");
    if (key == "kiosk_level") preview.enforcement_level = text("value");
    if (key == setup_key) {
      listing.add(preview.programs, std::string{setup_command_name}, setup_command(text("value")),
                  db::get_config(db, setup_key).transform(setup_command));
    }
    const auto* setting = lists::find(steering_settings, key, &SteeringSetting::key);
    if (setting == nullptr) return;
    listing.add(group_of(preview, *setting), std::string{setting->name}, text("value"),
                db::get_config(db, key));
    if (!text::is_blank(text("value"))) brought.insert(setting->key);
  });
  // Taken, a group also takes away what this desk has set and the archive has not, or has blank:
  // a budget among them.
  for (const auto& setting : steering_settings) {
    const auto kept = db::get_config(db, setting.key);
    if (brought.contains(setting.key) || text::is_blank(kept.value_or(""))) continue;
    group_of(preview, setting).push_back({std::string{setting.name}, "", kept});
  }
}

/// The labels of the archive's own classes, which the class list gives them once they are in.
ClassNames archived_names(const Archive& archive) {
  ClassNames::Labels own;
  each_row(archive, "custom_courses", [&](const auto& text) {
    if (auto label = ClassNames::own_label(text("draft_json"))) own.emplace(text("id"), *label);
  });
  return ClassNames{std::move(own)};
}

void list_class_commands(Connection& db, const Archive& archive, const ClassNames& names,
                         Preview& preview, Listing& listing) {
  each_row(archive, "classroom_programs", [&](const auto& text) {
    const auto subject = text("subject_id");
    listing.add(preview.programs, command_name(names(subject)), text("custom_agent_bin"),
                listing.class_command(subject));
  });
  each_row(archive, "custom_courses", [&](const auto& text) {
    const auto id = text("id");
    const auto brief = json::try_read<custom::CourseBrief>(text("brief_json"));
    if (!brief) return;
    const auto kept =
        db.first<std::string>("SELECT brief_json FROM custom_courses WHERE id = ?1", id)
            .and_then(json::try_read<custom::CourseBrief>)
            .transform([](const custom::CourseBrief& own) { return own.custom_agent_bin; });
    listing.add(preview.programs, command_name(names(id)), brief->custom_agent_bin, kept);
  });
}

/// The tutors named in a class's settings and in its lessons, read as the records that preparing
/// them reads.
void list_tutor_commands(const Archive& archive, const ClassNames& names, Preview& preview,
                         Listing& listing) {
  std::map<std::string, std::string, std::less<>> class_courses;
  each_row(archive, "classes",
           [&](const auto& text) { class_courses.emplace(text("id"), text("course_id")); });
  for (const auto& where : tutor_columns) {
    each_row(archive, where.table, [&](const auto& text) {
      const auto cell = RecordCell::try_read(where.record, text(where.column));
      if (!cell) return;
      auto course = cell->course().value_or(text("course_id"));
      if (const auto owner = class_courses.find(text("class_id")); owner != class_courses.end()) {
        course = owner->second;
      }
      for (const auto& [place, command] : cell->commands()) {
        listing.add(preview.programs, command_name(names(course)), command.value_or(""),
                    listing.class_command(course));
      }
    });
  }
}

}  // namespace

Preview preview(Connection& db, const Archive& archive) {
  Preview preview{.summary = summarize(archive)};
  Listing listing{db};
  list_settings(db, archive, preview, listing);
  const auto names = archived_names(archive);
  list_class_commands(db, archive, names, preview, listing);
  list_tutor_commands(archive, names, preview, listing);
  return preview;
}

}  // namespace reva::domain::portability
